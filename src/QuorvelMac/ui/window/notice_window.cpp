#include "QuorvelMac/ui/window/notice_window.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "QuorvelMac/ui/kit/theme.hpp"
#include "QuorvelMac/ui/kit/widgets.hpp"

namespace quorvel::ui {

NoticeWindow::NoticeWindow(const QString& heading, const QString& text, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(windowTitle));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);
    // The window takes the size its contents ask: their width, and the wrapped texts' height at
    // that width, so nothing is cut at any scale.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(
        theme::makeLabel(heading, theme::TextStyle::headline, theme::Ink::primary, this));
    QLabel* body = theme::makeLabel(text, theme::TextStyle::body, theme::Ink::primary, this);
    // Lines of about 26 characters, measured in the text's own font, so that the width goes with
    // the font's size: the message reads in a few short lines rather than one long one.
    body->setMinimumWidth(QFontMetrics(body->font()).horizontalAdvance(QString(26, u'あ')));
    texts->addWidget(body);
    stack->addLayout(texts);

    // "OK", as a Japanese desktop's message boxes acknowledge what they told; the default
    // button, so Return presses it.
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = makeButton(QStringLiteral("OK"), ButtonStyle::prominent, this);
    ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    stack->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace quorvel::ui
