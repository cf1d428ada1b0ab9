/*
 * Turns the model's pairing state and Bluetooth status into the pairing pane. Two free functions
 * map that state into pill content and title/value rows. PairingPane::render uses them, together
 * with the QR panel's own render, to redraw the whole pane. It runs once at construction and again
 * on every pairingChanged or bluetoothStatusChanged signal. Both start buttons, the pane's own and
 * the QR panel's, go through startPairing. resizeEvent only flips the lower layout between side by
 * side and stacked, and shownRows reads the built rows back out of their grid layouts.
 */
#include "QuorvelMac/ui/panes/pairing_pane.hpp"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "QuorvelMac/model/mac_app_model.hpp"
#include "QuorvelMac/ui/format/connection_texts.hpp"
#include "QuorvelMac/ui/kit/bring_into_view.hpp"
#include "QuorvelMac/ui/kit/card.hpp"
#include "QuorvelMac/ui/kit/pane_layout.hpp"
#include "QuorvelMac/ui/kit/status_pill.hpp"
#include "QuorvelMac/ui/kit/theme.hpp"
#include "QuorvelMac/ui/kit/widgets.hpp"
#include "QuorvelMac/ui/kit/wrap_row.hpp"
#include "QuorvelMac/ui/qr/pairing_qr_panel.hpp"

namespace quorvel::ui {

namespace {

// The row that carries the daemon's sentence, which may be longer than the two lines of a value.
constexpr const char* bluetoothRowTitle = "Bluetooth接続";

}  // namespace

// Maps the presentation's tone to the pill's tone and symbol, always keeping the connection title
// as text; idle breaks out of the switch and takes the neutral iPhone pill after it.
PillContent pairingStatusPill(const PairingState& pairing) {
    const PairingStatusPresentation presentation(pairing);
    switch (presentation.tone) {
        case PairingStatusPresentation::Tone::connected:
            return {presentation.connectionTitle, Tone::positive, "checkmark.circle.fill"};
        case PairingStatusPresentation::Tone::pending:
            return {presentation.connectionTitle, Tone::warning, "clock.fill"};
        case PairingStatusPresentation::Tone::expired:
            return {presentation.connectionTitle, Tone::critical, "exclamationmark.circle.fill"};
        case PairingStatusPresentation::Tone::idle:
            break;
    }
    return {presentation.connectionTitle, Tone::neutral, "iphone"};
}

// Always yields the three fixed rows, and adds a session row and an expiry row only when the
// presentation has a session title; an unpaired Mac with a session title and an expiry gets five
// rows: iPhone "未登録", 登録状態, Bluetooth接続, コード状態 and コード期限.
std::vector<PairingInfoRow> pairingDetailRows(const PairingState& pairing,
                                              const BluetoothStatus& bluetooth) {
    const PairingStatusPresentation presentation(pairing);
    const bool paired = pairing.pairedIPhoneName.has_value();
    std::vector<PairingInfoRow> rows{
        {"iPhone", pairing.pairedIPhoneName.value_or("未登録")},
        {"登録状態", presentation.connectionTitle},
        {bluetoothRowTitle, bluetoothStatusLine(bluetooth)},
    };
    if (presentation.sessionTitle) {
        // The same session title is labelled as re-setup when a phone is already registered, and
        // as code status otherwise.
        rows.push_back({paired ? "再設定" : "コード状態", *presentation.sessionTitle});
        if (pairing.expiresAt) {
            // Seconds become milliseconds as a double and the cast truncates, so 1.5 seconds gives
            // 1500 ms; only the local time of day is shown, never the date.
            const QDateTime expiry = QDateTime::fromMSecsSinceEpoch(
                static_cast<qint64>(pairing.expiresAt->unixSeconds() * 1000.0));
            rows.push_back(
                {"コード期限", QLocale()
                                   .toString(expiry.toLocalTime().time(), QLocale::ShortFormat)
                                   .toStdString()});
        }
    }
    return rows;
}

PairingPane::PairingPane(MacAppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* pane = PaneLayout::fill(this, "ペアリング", std::nullopt);

    // The pills lead and the buttons end the row; in a narrow column the buttons go below.
    auto* top = new WrapRow(12);
    statusPill_ = new StatusPill(PillContent{}, pane);
    bluetoothPill_ = new StatusPill(PillContent{}, pane);
    refresh_ = makeButton("更新", "arrow.clockwise", ButtonStyle::bordered, pane);
    pairingButton_ = makeButton("ペアリング開始", "link", ButtonStyle::prominent, pane);
    top->addLeading(statusPill_);
    top->addLeading(bluetoothPill_);
    top->addTrailing(refresh_);
    top->addTrailing(pairingButton_);
    pane->content()->addLayout(top);
    // The button only asks the model; the pane changes when the model's signals arrive, not here.
    connect(refresh_, &QPushButton::clicked, this, [this] { model_.refreshPairingStatus(); });
    connect(pairingButton_, &QPushButton::clicked, this, [this] { startPairing(); });

    // Kept in lower_ so resizeEvent can switch its direction later.
    auto* lower = lower_ = new QHBoxLayout;
    lower->setSpacing(20);
    // The panel gets the same startPairing as the top button, so a failure from either one is
    // scrolled into view; the fixed 300 width is part of resizeEvent's side-by-side test.
    qrPanel_ = new PairingQRPanel([this] { startPairing(); }, pane);
    qrPanel_->setFixedWidth(300);
    lower->addWidget(qrPanel_, 0, Qt::AlignTop);
    auto* card = new Card(std::nullopt, pane);
    card->content()->setSpacing(16);
    heading_ = theme::makeLabel({}, theme::TextStyle::title3, theme::Ink::primary, card);
    heading_->setFont(theme::font(theme::TextStyle::title3, QFont::DemiBold));
    instructions_ = theme::makeLabel({}, theme::TextStyle::callout, theme::Ink::secondary, card);
    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    theme::setForeground(divider, theme::Ink::separator);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(12);
    errorRow_ = makeSymbolLabel({}, "exclamationmark.triangle", theme::Ink::red, card);
    // The label named "message" inside the symbol row holds the text; render sets it and shows or
    // hides the whole row.
    error_ = errorRow_->findChild<QLabel*>("message");
    error_->setFont(theme::font(theme::TextStyle::callout));
    card->content()->addWidget(heading_);
    card->content()->addWidget(instructions_);
    card->content()->addWidget(divider);
    card->content()->addLayout(rows_);
    card->content()->addWidget(errorRow_);
    lower->addWidget(card, 1, Qt::AlignTop);
    pane->content()->addLayout(lower);

    // Both signals redraw everything from fresh model reads, so a change to either state also
    // refreshes the other's parts; the direct call fills the widgets that were created empty
    // above.
    const auto refresh = [this] { render(model_.pairing(), model_.bluetoothStatus()); };
    connect(&model_, &MacAppModel::pairingChanged, this, refresh);
    connect(&model_, &MacAppModel::bluetoothStatusChanged, this, refresh);
    refresh();
}

// The model's reply comes later, so the error row is brought into view only after the next layout
// pass.
void PairingPane::startPairing() {
    model_.startPairing();
    // The error shows in the card below, which a small window may have scrolled away.
    bringIntoViewLater(errorRow_);
}

void PairingPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The column's inside: at most 700 wide less its padding and a scroll bar's width.
    const int inside = std::min(width(), PaneLayout::maximumColumnWidth) - 2 * 28 - 16;
    // Room needed side by side: the QR panel, the layout's spacing and 320 for the card; when the
    // inner column is narrower, the card goes below the panel.
    const int sideBySide = qrPanel_->width() + lower_->spacing() + 320;
    lower_->setDirection(inside < sideBySide ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Rebuilds from scratch on each call, so the row labels from an earlier call are not kept.
void PairingPane::render(const PairingState& pairing, const BluetoothStatus& bluetooth) {
    const PairingStatusPresentation presentation(pairing);
    const bool paired = pairing.pairedIPhoneName.has_value();
    statusPill_->set(pairingStatusPill(pairing));
    bluetoothPill_->set(bluetoothStatusPill(bluetooth));
    // Refreshing only makes sense while the presentation calls the session usable.
    refresh_->setEnabled(presentation.isSessionUsable);
    pairingButton_->setText(qs(pairingButtonTitle(pairing.sessionId.has_value(), paired)));
    qrPanel_->render(pairing, bluetooth);
    heading_->setText(paired ? "iPhoneとのペアリング" : "iPhoneで読み取る");
    instructions_->setText(
        qs(pairingInstructions(presentation.isSessionExpired, paired, pairing.qrURL.has_value())));

    // Without clearing, each signal would add another full set of rows under the old ones.
    clearLayout(rows_);
    for (const PairingInfoRow& row : pairingDetailRows(pairing, bluetooth)) {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(0);
        auto* title =
            theme::makeLabel(qs(row.title), theme::TextStyle::callout, theme::Ink::secondary, this);
        title->setFixedWidth(108);
        title->setObjectName("rowTitle");
        auto* value =
            theme::makeLabel(qs(row.value), theme::TextStyle::callout, theme::Ink::primary, this);
        value->setObjectName("rowValue");
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Every value except the daemon's Bluetooth sentence is capped at two lines plus 8 pixels;
        // the comparison is by content, since a std::string is compared with the C string.
        if (row.title != bluetoothRowTitle)
            value->setMaximumHeight(value->fontMetrics().lineSpacing() * 2 + 8);
        grid->addWidget(title, 0, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, 0, 1, Qt::AlignTop);
        grid->setColumnStretch(1, 1);
        rows_->addLayout(grid);
    }

    // With no error the label gets an empty string and the row is hidden.
    error_->setText(qs(pairing.error.value_or("")));
    errorRow_->setVisible(pairing.error.has_value());
}

// Counts on render having put a title label at cell (0,0) and a value label at (0,1) of each grid;
// items that are not grid layouts are skipped.
std::vector<PairingInfoRow> PairingPane::shownRows() const {
    std::vector<PairingInfoRow> shown;
    for (int i = 0; i < rows_->count(); ++i) {
        auto* grid = qobject_cast<QGridLayout*>(rows_->itemAt(i)->layout());
        if (!grid) {
            continue;
        }
        auto* title = qobject_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget());
        auto* value = qobject_cast<QLabel*>(grid->itemAtPosition(0, 1)->widget());
        shown.push_back({title->text().toStdString(), value->text().toStdString()});
    }
    return shown;
}

}  // namespace quorvel::ui
