/*
 * Builds a pane as a scroll area whose page is a column, centred and capped at a maximum width,
 * holding a bold title, an optional secondary subtitle and a content stack. installCentredColumn
 * sets up the scroll area and returns the column's layout. The constructor finds the column as
 * that layout's parent widget and fills it. fill puts a new pane alone in a host's margin-free
 * layout.
 */
#include "QuorvelMac/ui/kit/pane_layout.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "QuorvelMac/ui/kit/text_label.hpp"
#include "QuorvelMac/ui/kit/theme.hpp"

namespace quorvel::ui {

QVBoxLayout* installCentredColumn(QScrollArea* scroll) {
    // The canvas follows the viewport's size, which gives the column a width to centre in.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Rows wrap to the column's width; what still cannot shrink further scrolls sideways
    // rather than being cut.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The palette's window colour, whatever the scheme.
    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(true);

    auto* centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(canvas);
    column->setObjectName("paneColumn");
    column->setMaximumWidth(PaneLayout::maximumColumnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Once the column reaches its maximum width, the two stretches share what is left, one on each
    // side.
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);

    auto* outer = new QVBoxLayout(column);
    outer->setContentsMargins(28, 28, 28, 28);
    outer->setSpacing(14);
    scroll->setWidget(canvas);
    return outer;
}

PaneLayout* PaneLayout::fill(QWidget* host, const QString& title, std::optional<QString> subtitle) {
    auto* pane = new PaneLayout(title, std::move(subtitle), host);
    // The host must not have a layout yet, since Qt will not install a second one.
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pane);
    return pane;
}

PaneLayout::PaneLayout(const QString& title, std::optional<QString> subtitle, QWidget* parent)
    : QScrollArea(parent), content_(new QVBoxLayout) {
    auto* outer = installCentredColumn(this);
    // This works because installCentredColumn built `outer` on the column widget.
    column_ = outer->parentWidget();

    auto* header = new QVBoxLayout;
    header->setSpacing(5);
    header->setContentsMargins(0, 0, 0, 8);
    title_ = new TextLabel(title, column_);
    title_->setFont(theme::systemFont(26, QFont::Bold));
    title_->setObjectName("paneTitle");
    header->addWidget(title_);
    if (subtitle) {
        subtitle_ =
            theme::makeLabel(*subtitle, theme::TextStyle::callout, theme::Ink::secondary, column_);
        subtitle_->setObjectName("paneSubtitle");
        header->addWidget(subtitle_);
    }
    outer->addLayout(header);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(14);
    outer->addLayout(content_);
    outer->addStretch(1);
}

}  // namespace quorvel::ui
