/*
 * Gives two views over a MacSettingsRelaxationProtectionController. One is a tinted banner whose
 * button ends the editing session. The other is a modal sheet that shows the pending challenge
 * code in groups and enables its confirm button only while the typed text equals the code exactly.
 * While a challenge is pending, the sheet closes only through its buttons: Escape is swallowed and
 * other close requests are ignored.
 */
#include "QuorvelMac/ui/relaxation/relaxation_views.hpp"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "QuorvelMac/model/mac_settings_relaxation_protection_controller.hpp"
#include "QuorvelMac/ui/kit/text_label.hpp"
#include "QuorvelMac/ui/kit/theme.hpp"
#include "QuorvelMac/ui/kit/widgets.hpp"
#include "QuorvelMac/ui/relaxation/manual_alphanumeric_text_field.hpp"
#include "QuorvelShared/policy/random_alphanumeric_challenge.hpp"

namespace quorvel::ui {

// The end button's lambda holds the controller by reference, so the controller must outlive the
// banner.
SettingsRelaxationSessionBanner::SettingsRelaxationSessionBanner(
    MacSettingsRelaxationProtectionController& controller, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 10, 18, 10);
    row->setSpacing(12);
    auto* symbol = new QLabel(this);
    theme::setSymbol(symbol, "lock.open.fill", 20, theme::Ink::primary);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = theme::makeLabel("ロックをゆるくする変更ができます",
                                   theme::TextStyle::subheadline, theme::Ink::primary, this);
    title->setFont(theme::font(theme::TextStyle::subheadline, QFont::DemiBold));
    texts->addWidget(title);
    texts->addWidget(theme::makeLabel(
        "設定ウィンドウを閉じるか、別のアプリへ移動すると、再び確認コードが必要です。",
        theme::TextStyle::caption, theme::Ink::secondary, this));
    row->addLayout(texts, 1);
    end_ = makeButton("今すぐ終了", ButtonStyle::bordered, this);
    row->addWidget(end_, 0, Qt::AlignVCenter);
    connect(end_, &QPushButton::clicked, this,
            [&controller] { controller.setEditingSessionActive(false); });
}

// Only an orange wash at 12% alpha; the labels and button paint themselves on top.
void SettingsRelaxationSessionBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor fill = theme::orange();
    fill.setAlphaF(0.12);
    painter.fillRect(rect(), fill);
}

// The code is shown in the groups RandomAlphanumericChallenge returns, joined by single spaces;
// those spaces are for reading only, as the caption says.
QString SettingsRelaxationChallengeSheet::displayedCode(const std::string& code) {
    QStringList groups;
    for (const std::string& group : RandomAlphanumericChallenge::displayGroups(code)) {
        groups << qs(group);
    }
    return groups.join(' ');
}

SettingsRelaxationChallengeSheet::SettingsRelaxationChallengeSheet(
    MacSettingsRelaxationProtectionController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
    setWindowTitle("確認コード");
    setFixedWidth(480);
    setModal(true);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(18);
    stack->setSizeConstraint(QLayout::SetFixedSize);
    // The pending challenge is read once; with none, the sheet gets no content and the rest of the
    // constructor is skipped.
    const auto& pending = controller_.pendingChallenge();
    if (!pending) {
        stack->addSpacing(0);
        return;
    }
    // Copied so the text-changed lambda still holds the code after the controller's pending
    // challenge changes.
    const std::string expected = pending->code;

    auto* heading = new TextLabel("確認コード", this);
    heading->setFont(theme::font(theme::TextStyle::title2, QFont::DemiBold));
    stack->addWidget(heading);

    auto* about = new QVBoxLayout;
    about->setSpacing(4);
    about->addWidget(theme::makeLabel(qs(pending->title), theme::TextStyle::headline,
                                      theme::Ink::primary, this));
    about->addWidget(theme::makeLabel(qs(pending->changeDescription), theme::TextStyle::body,
                                      theme::Ink::secondary, this));
    stack->addLayout(about);

    // Shown to be read and typed: no selection, no copy, no context menu.
    code_ = new TextLabel(displayedCode(expected), this);
    code_->setObjectName("challengeCode");
    code_->setTextInteractionFlags(Qt::NoTextInteraction);
    code_->setContextMenuPolicy(Qt::PreventContextMenu);
    code_->setFont(
        theme::monospacedFont(theme::font(theme::TextStyle::title3).pointSizeF(), QFont::DemiBold));
    code_->setAlignment(Qt::AlignCenter);
    // 480 less the two 24-pixel margins is 432, so the code spans the full content width.
    code_->setMinimumWidth(480 - 48);
    // The accessible name is the ungrouped code, without the display spaces.
    code_->setAccessibleName(qs(expected));
    stack->addWidget(code_);

    input_ = new ManualAlphanumericTextField("ここに入力", this);
    input_->setFixedHeight(28);
    stack->addWidget(input_);
    stack->addWidget(theme::makeLabel("大文字と小文字を区別します。空白は入力しません。",
                                      theme::TextStyle::caption, theme::Ink::secondary, this));

    auto* buttons = new QHBoxLayout;
    cancel_ = makeButton("キャンセル", ButtonStyle::bordered, this);
    confirm_ = makeButton("設定をゆるめる", ButtonStyle::prominent, this);
    confirm_->setEnabled(false);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(confirm_);
    stack->addLayout(buttons);

    // An exact, case-sensitive comparison with the copied code; any difference, such as a typed
    // space, keeps confirm disabled.
    connect(input_, &QLineEdit::textChanged, this, [this, expected](const QString& text) {
        confirm_->setEnabled(text.toStdString() == expected);
    });
    // Cancelling clears the pending challenge in the controller and marks the close as coming from
    // a button before the sheet rejects.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        closingByButton_ = true;
        controller_.setPendingChallenge(std::nullopt);
        reject();
    });
    // The controller decides; when it refuses, the sheet stays open with the typed text.
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (controller_.confirm(input_->text().toStdString())) {
            closingByButton_ = true;
            accept();
        }
    });
}

// Escape is consumed so QDialog's default reject never runs; every other key goes on to QDialog.
void SettingsRelaxationChallengeSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A close is refused only while a challenge is pending and no button started it; once the
// controller has none, the sheet closes normally.
void SettingsRelaxationChallengeSheet::closeEvent(QCloseEvent* event) {
    if (!closingByButton_ && controller_.pendingChallenge()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace quorvel::ui
