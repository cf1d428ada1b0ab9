/*
 * A raised panel that shows a large bold value over a secondary caption. set changes the value's
 * text and ink, while the caption stays as it was made.
 */
#include "QuorvelMac/ui/kit/stat_tile.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "QuorvelMac/ui/kit/text_label.hpp"
#include "QuorvelMac/ui/kit/theme.hpp"

namespace quorvel::ui {

StatTile::StatTile(const QString& value, const QString& label, theme::Ink ink, QWidget* parent)
    : Panel(Look::raised, theme::Ink::separator, 16, 4, parent),
      value_(new TextLabel(this)),
      label_(theme::makeLabel(label, theme::TextStyle::caption, theme::Ink::secondary, this)) {
    value_->setFont(theme::systemFont(28, QFont::Bold));
    value_->setObjectName("value");
    label_->setObjectName("label");
    body()->addWidget(value_);
    body()->addWidget(label_);
    set(value, ink);
}

// The ink is kept in ink_ and only the value is recoloured. The caption keeps the secondary ink it
// was given at construction.
void StatTile::set(const QString& value, theme::Ink ink) {
    ink_ = ink;
    value_->setText(value);
    theme::setForeground(value_, ink);
}

QString StatTile::value() const {
    return value_->text();
}
QString StatTile::label() const {
    return label_->text();
}

}  // namespace quorvel::ui
