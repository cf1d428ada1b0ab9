/*
 * Shows the setup checklist: a header with the application's icon, a welcome line and a headline;
 * a card of the three required steps with a message line and a save error line; and a second card
 * with the optional Chrome step. Each redraw throws away every step row and rebuilds it through
 * makeRow from the model's current setup status, while the header, message and error labels are
 * built once and only have their text and visibility updated. A SetupStepRow lays out a badge, a
 * title, a detail line and the buttons it is given, and owns those buttons. Three model signals
 * trigger redraw, and a failed save scrolls the error line into view.
 */
#include "QuorvelMac/ui/overview/setup_checklist.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "QuorvelMac/model/mac_app_model.hpp"
#include "QuorvelMac/ui/format/target_status.hpp"
#include "QuorvelMac/ui/kit/application_icon.hpp"
#include "QuorvelMac/ui/kit/bring_into_view.hpp"
#include "QuorvelMac/ui/kit/card.hpp"
#include "QuorvelMac/ui/kit/pane_layout.hpp"
#include "QuorvelMac/ui/kit/text_label.hpp"
#include "QuorvelMac/ui/kit/theme.hpp"
#include "QuorvelMac/ui/kit/widgets.hpp"
#include "QuorvelMac/ui/navigation/sidebar_selection.hpp"

namespace quorvel::ui {

namespace {

// The open step's number in a thin circle.
QPixmap numberBadge(int number, const QFont& font) {
    // 56×56 device pixels at a ratio of 2 draw as a 28×28 badge, sharp on a double-density screen.
    QPixmap badge(28 * 2, 28 * 2);
    badge.setDevicePixelRatio(2);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::tertiary(), 1.5));
    // The circle is inset by half the 1.5 pen width, so the stroke stays inside the 28-point
    // square: 0.75 + 26.5 + 0.75 = 28.
    painter.drawEllipse(QRectF(0.75, 0.75, 26.5, 26.5));
    painter.setFont(font);
    // Both colours are read from the theme when this function runs, so a badge drawn later picks
    // up the scheme current at that time.
    painter.setPen(theme::secondary());
    painter.drawText(QRectF(0, 0, 28, 28), Qt::AlignCenter, QString::number(number));
    return badge;
}

}  // namespace

SetupStepRow::SetupStepRow(std::optional<int> number, const QString& title, const QString& detail,
                           bool isDone, const std::vector<QPushButton*>& actions, QWidget* parent)
    : QWidget(parent), isDone_(isDone), badge_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    badge_->setFixedSize(28, 28);
    badge_->setAlignment(Qt::AlignCenter);
    // Three states: a done step shows a green check, an open numbered step shows its number badge,
    // and an open step without a number, the optional one, shows a dashed circle.
    if (isDone) {
        theme::setSymbol(badge_, "checkmark.circle.fill", 24, theme::Ink::green);
    } else if (number) {
        const QFont font = theme::font(theme::TextStyle::callout, QFont::DemiBold);
        // The number and the font are captured by value, so the badge can be made again later
        // without this constructor's locals.
        theme::setPicture(badge_, [number = *number, font] { return numberBadge(number, font); });
        badge_->setProperty("number", *number);
    } else {
        theme::setSymbol(badge_, "circle.dashed", 24, theme::Ink::tertiary);
    }
    row->addWidget(badge_, 0, Qt::AlignTop);

    auto* stack = new QVBoxLayout;
    stack->setSpacing(5);
    title_ = theme::makeLabel(title, theme::TextStyle::headline,
                              isDone ? theme::Ink::secondary : theme::Ink::primary, this);
    title_->setObjectName("stepTitle");
    stack->addWidget(title_);
    auto* detailLabel =
        theme::makeLabel(detail, theme::TextStyle::callout, theme::Ink::secondary, this);
    detailLabel->setObjectName("stepDetail");
    stack->addWidget(detailLabel);
    // The row takes every button it is given: an open step moves them into itself, a done step
    // deletes them because they are never shown.
    if (!isDone) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        // The 3-point top margin adds to the stack's 5-point spacing, setting the buttons slightly
        // further below the detail text.
        buttons->setContentsMargins(0, 3, 0, 0);
        for (QPushButton* button : actions) {
            button->setParent(this);
            buttons->addWidget(button);
        }
        // The trailing stretch keeps the buttons packed on the left.
        buttons->addStretch(1);
        stack->addLayout(buttons);
    } else {
        for (QPushButton* button : actions) {
            delete button;
        }
    }
    row->addLayout(stack, 1);
}

std::vector<QPushButton*> SetupStepRow::actions() const {
    // Only direct children are searched, which are the buttons moved into this row; a done row
    // deleted its buttons, so it answers with an empty list.
    const auto found = findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    return {found.begin(), found.end()};
}

SetupChecklistView::SetupChecklistView(MacAppModel& model, SidebarSelection& selection,
                                       const ViewServices& services, QWidget* parent)
    : QScrollArea(parent), model_(model), selection_(selection), services_(services) {
    // New widgets are parented to the column's holder widget rather than to the scroll area.
    QVBoxLayout* column = installCentredColumn(this);
    QWidget* holder = column->parentWidget();

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    header->setContentsMargins(0, 0, 0, 8);
    auto* icon = new QLabel(holder);
    icon->setFixedSize(56, 56);
    icon->setObjectName("applicationIcon");
    // Falls back to applicationIcon() when the services carry no icon of their own.
    const QIcon own =
        services_.applicationOwnIcon.isNull() ? applicationIcon() : services_.applicationOwnIcon;
    // Rendered once at the widget's pixel ratio at construction; redraw never touches this icon.
    icon->setPixmap(own.pixmap(QSize(56, 56), devicePixelRatioF()));
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // A TextLabel made directly, not through makeLabel, so it does not wrap and no ink is set on
    // it.
    auto* welcome = new TextLabel("ようこそ", holder);
    welcome->setFont(theme::systemFont(26, QFont::Bold));
    // Created with no text; redraw fills it with the headline on every pass.
    headline_ = theme::makeLabel({}, theme::TextStyle::callout, theme::Ink::secondary, holder);
    headline_->setObjectName("headline");
    texts->addWidget(welcome);
    texts->addWidget(headline_);
    header->addLayout(texts, 1);
    column->addLayout(header);

    auto* first = new Card(std::nullopt, holder);
    first->content()->setSpacing(22);
    steps_ = new QVBoxLayout;
    steps_->setSpacing(22);
    first->content()->addLayout(steps_);
    // Kept across redraws, so that a failed save can be brought into view: the model's answer to
    // the press that failed redraws the steps meanwhile.
    auto* outcome = new QVBoxLayout;
    outcome->setSpacing(6);
    message_ = theme::makeLabel({}, theme::TextStyle::callout, theme::Ink::secondary, first);
    message_->setObjectName("selectionMessage");
    storeError_ = theme::makeLabel({}, theme::TextStyle::callout, theme::Ink::red, first);
    storeError_->setObjectName("storeError");
    outcome->addWidget(message_);
    outcome->addWidget(storeError_);
    first->content()->addLayout(outcome);
    column->addWidget(first);
    auto* second = new Card(std::nullopt, holder);
    // The optional step is drawn into the second card's content layout.
    optional_ = second->content();
    column->addWidget(second);
    column->addStretch(1);

    for (auto signal :
         {&MacAppModel::setupStatusChanged, &MacAppModel::applicationSelectionMessageChanged,
          &MacAppModel::targetStoreErrorChanged}) {
        // Each of these signals rebuilds the whole checklist.
        connect(&model_, signal, this, [this] { redraw(); });
    }
    // An application chosen here that cannot be saved is gone at the next start, and its step
    // stays open: the line that says so is brought into view.
    connect(&model_, &MacAppModel::targetSaveFailed, this,
            [this] { bringIntoViewLater(storeError_); });
    // Fills the headline and the steps once before any signal arrives.
    redraw();
}

SetupStepRow* SetupChecklistView::makeRow(int index) {
    // The status is read afresh for each row, so every row shows the model as it is at the moment
    // the row is built.
    const MacSetupStatus status = model_.setupStatus();
    // Required rows are parented to the widget holding steps_, which is the first card.
    auto* parent = steps_->parentWidget();
    switch (index) {
        case 0: {
            // The buttons are built here and handed to the row, which either keeps them or deletes
            // them.
            auto* ask = makeButton("許可を求める", ButtonStyle::prominent);
            auto* open = makeButton("システム設定を開く", ButtonStyle::bordered);
            connect(ask, &QPushButton::clicked, this,
                    [this] { model_.refreshAccessibilityPermission(true); });
            connect(open, &QPushButton::clicked, this,
                    [this] { model_.openAccessibilitySettings(); });
            return new SetupStepRow(1, "アクセシビリティ権限を許可",
                                    "ロック対象アプリのウィンドウを覆うために必要です。ほかの操作の"
                                    "監視や記録には使いません。",
                                    status.accessibilityPermissionGranted, {ask, open}, parent);
        }
        case 1: {
            auto* go = makeButton("ペアリングへ", ButtonStyle::prominent);
            connect(go, &QPushButton::clicked, this,
                    [this] { selection_.set(SidebarItem::pairing); });
            return new SetupStepRow(2, "iPhoneとペアリング",
                                    "ロック解除の承認はiPhoneのPellorimアプリで行います。QRコードを"
                                    "読み取ってつなぎます。",
                                    status.iPhonePaired, {go}, parent);
        }
        case 2: {
            auto* choose = makeButton("アプリを選ぶ…", ButtonStyle::prominent);
            auto* later = makeButton("あとで選ぶ", ButtonStyle::bordered);
            connect(choose, &QPushButton::clicked, this, [this] {
                // Without a chooser service an empty list is passed on, so the model still
                // receives the call.
                const auto chosen = services_.chooseApplications
                                        ? services_.chooseApplications()
                                        : std::vector<MacApplicationDescriptor>{};
                model_.addMacApplicationTargets(chosen);
            });
            // Choosing later closes the step and clears any selection message left from an earlier
            // choice.
            connect(later, &QPushButton::clicked, this, [this] {
                model_.finishAppSelectionStep();
                model_.setApplicationSelectionMessage(std::nullopt);
            });
            return new SetupStepRow(
                3, "ロックするアプリを追加",
                "アプリケーションフォルダから、使いすぎを防ぎたいアプリを選びます。",
                status.appSelectionStepFinished, {choose, later}, parent);
        }
        // Index 3 and any other index build the optional step, parented to the second card rather
        // than the first.
        default: {
            auto* chrome = makeButton("Chromeの設定へ", ButtonStyle::bordered);
            connect(chrome, &QPushButton::clicked, this,
                    [this] { selection_.set(SidebarItem::chrome); });
            // With no number the open step shows the dashed circle rather than a numbered badge.
            return new SetupStepRow(std::nullopt, "Chromeでも使う（任意）",
                                    "Chrome拡張を入れると、Webサイトも同じ仕組みでロックできます。",
                                    status.chromeConnected, {chrome}, optional_->parentWidget());
        }
    }
}

void SetupChecklistView::redraw() {
    // The headline is worked out from the number of required steps still open.
    headline_->setText(qs(setupHeadline(model_.setupStatus().remainingRequiredSteps())));
    clearLayout(steps_);
    clearLayout(optional_);
    // Emptied together with the layouts, so rows_ holds only the rows of this drawing.
    rows_.clear();
    // Indices 0 to 2 are the required steps, added to the first card in order.
    for (int i = 0; i < 3; ++i) {
        rows_.push_back(makeRow(i));
        steps_->addWidget(rows_.back());
    }
    const auto& message = model_.applicationSelectionMessage();
    message_->setText(qs(message.value_or("")));
    // The text is replaced even when there is no message, and the label is hidden, so no stale
    // line stays behind.
    message_->setVisible(message.has_value());
    const auto& storeError = model_.targetStoreError();
    storeError_->setText(qs(storeError.value_or("")));
    storeError_->setVisible(storeError.has_value());
    // The optional row goes last, at index 3 of rows_, into the second card.
    rows_.push_back(makeRow(3));
    optional_->addWidget(rows_.back());
}

}  // namespace quorvel::ui
