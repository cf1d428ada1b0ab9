/*
 * Draws the QR side of the pairing pane. PairingQRCodeView encodes its text once, at construction,
 * and paints the result on a white tile. PairingQRPanel picks one of four faces from the pairing
 * state and rebuilds its vertical stack for that face on each render. Every start button it adds
 * calls the callback it was built with. PlaceholderTile puts a faint rounded square behind the
 * placeholder's symbol.
 */
#include "QuorvelMac/ui/qr/pairing_qr_panel.hpp"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "QuorvelMac/ui/format/connection_texts.hpp"
#include "QuorvelMac/ui/kit/text_label.hpp"
#include "QuorvelMac/ui/kit/theme.hpp"
#include "QuorvelMac/ui/kit/widgets.hpp"
#include "QuorvelMac/ui/qr/pairing_qr_code.hpp"

namespace quorvel::ui {

namespace {

// The placeholder's tile: a faint rounded square of the text colour behind the viewfinder.
class PlaceholderTile final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The fill uses 70% of the quaternary ink's own alpha; the painter ends before QLabel paints
    // the symbol on top, because a widget can have only one active painter at a time.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = theme::colour(theme::Ink::quaternary);
        fill.setAlphaF(fill.alphaF() * 0.7);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(tile, fill);
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

PairingQRCodeView::PairingQRCodeView(const std::string& value, int size, QWidget* parent)
    : QWidget(parent) {
    image_ = makePairingQRCode(value).value_or(QImage());
    // A 12-pixel margin on each side: size 220 makes a 244 square whose inner 220 square is the
    // frame in paintEvent.
    setFixedSize(size + 24, size + 24);
    setAccessibleName(qs(value));
}

void PairingQRCodeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 8, 8);
    // A code is read by a camera: dark modules on white in every scheme, the tile's edge and the
    // stand-in symbol in the palette's shadow colour, faint and half-strong.
    painter.fillPath(tile, Qt::white);
    QColor shade = palette().color(QPalette::Shadow);
    shade.setAlphaF(0.08);
    painter.setPen(QPen(shade, 1));
    // Inset by half a pixel so the 1-pixel pen falls on whole pixels; radius 7.5 is the fill's 8
    // less that inset.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    const QRect frame = rect().adjusted(12, 12, -12, -12);
    if (image_.isNull()) {
        shade.setAlphaF(0.55);
        theme::symbol("qrcode", shade).paint(&painter, frame);
        return;
    }
    // Nearest-neighbour scaling keeps every module a sharp square.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The image is fitted into the frame with its aspect ratio kept, then centred by moving half
    // its size back from the frame's centre.
    const QSize fitted = image_.size().scaled(frame.size(), Qt::KeepAspectRatio);
    const QRect target(frame.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.drawImage(target, image_);
}

// stack_ is the panel's body layout, and every face is built into it.
PairingQRPanel::PairingQRPanel(std::function<void()> startPairing, QWidget* parent)
    : Panel(Look::raised, theme::Ink::separator, 24, 18, parent),
      startPairing_(std::move(startPairing)),
      stack_(body()) {
    stack_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

// The order decides overlaps: an expired session wins even if a QR URL remains, and a live URL
// shows the code even when a phone is already registered.
PairingQRPanel::Face PairingQRPanel::faceFor(const PairingState& pairing) {
    if (PairingStatusPresentation(pairing).isSessionExpired) {
        return Face::expired;
    }
    if (pairing.qrURL) {
        return Face::code;
    }
    return pairing.pairedIPhoneName ? Face::paired : Face::placeholder;
}

void PairingQRPanel::addSymbol(const QString& name, int symbolSize, theme::Ink ink,
                               int frameHeight) {
    // The placeholder (the tallest frame) stands on a tile.
    auto* symbol = frameHeight == 220 ? new PlaceholderTile(this) : new QLabel(this);
    symbol->setObjectName("symbol");
    symbol->setAlignment(Qt::AlignCenter);
    // 220 wide, like the code view's inner square, so every face keeps the same column width.
    symbol->setFixedSize(220, frameHeight);
    theme::setSymbol(symbol, name, symbolSize, ink);
    stack_->addWidget(symbol, 0, Qt::AlignHCenter);
}

void PairingQRPanel::addHeadline(const QString& text) {
    // The label takes the panel's width and centres its text, so a long headline wraps whole.
    auto* headline = theme::makeLabel(text, theme::TextStyle::headline, theme::Ink::primary, this);
    headline->setObjectName("headline");
    headline->setAlignment(Qt::AlignCenter);
    stack_->addWidget(headline);
}

QPushButton* PairingQRPanel::addStartButton(const QString& title, const QString& systemImage) {
    QPushButton* button = makeButton(title, systemImage, ButtonStyle::prominent, this);
    button->setMinimumHeight(34);
    // An empty callback leaves the button with no effect instead of calling an empty
    // std::function.
    connect(button, &QPushButton::clicked, this, [this] {
        if (startPairing_) {
            startPairing_();
        }
    });
    stack_->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

void PairingQRPanel::addBluetoothNote(const BluetoothStatus& bluetooth) {
    const auto note = pairingBluetoothNote(bluetooth);
    // With no note, bluetoothNote_ stays null, which is what bluetoothNote() then reports.
    if (!note)
        return;
    auto* row =
        makeSymbolLabel(qs(*note), "exclamationmark.triangle.fill", theme::Ink::orange, this);
    bluetoothNote_ = row->findChild<QLabel*>("message");
    bluetoothNote_->setFont(theme::font(theme::TextStyle::callout));
    stack_->addWidget(row);
}

void PairingQRPanel::render(const PairingState& pairing, const BluetoothStatus& bluetooth) {
    // bluetoothNote_ is reset alongside the clear so it never points at a label from an earlier
    // face.
    clearLayout(stack_);
    bluetoothNote_ = nullptr;
    face_ = faceFor(pairing);
    switch (face_) {
        case Face::expired: {
            addSymbol("clock.badge.exclamationmark", 72, theme::Ink::orange, 180);
            addHeadline("QRコードの期限が切れました");
            addStartButton("新しいコードを作る", "arrow.clockwise");
            break;
        }
        case Face::code: {
            stack_->addWidget(new PairingQRCodeView(*pairing.qrURL, 220, this), 0,
                              Qt::AlignHCenter);
            // The number is shown only when the state carries one, large, monospaced and
            // selectable, under the caption "コード".
            if (pairing.code) {
                auto* codeStack = new QVBoxLayout;
                codeStack->setSpacing(5);
                auto* caption = theme::makeLabel("コード", theme::TextStyle::caption,
                                                 theme::Ink::secondary, this);
                caption->setAlignment(Qt::AlignCenter);
                auto* code = new TextLabel(qs(*pairing.code), this);
                code->setObjectName("pairingCode");
                code->setFont(theme::monospacedFont(34, QFont::DemiBold));
                code->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                              Qt::TextSelectableByKeyboard);
                code->setAlignment(Qt::AlignCenter);
                codeStack->addWidget(caption);
                codeStack->addWidget(code);
                stack_->addLayout(codeStack);
            }
            // The offer stands, but a phone that reads it cannot connect until Bluetooth works.
            addBluetoothNote(bluetooth);
            break;
        }
        // The paired face offers no button; starting again is left to the pane's own button.
        case Face::paired:
            addSymbol("checkmark.circle.fill", 72, theme::Ink::green, 180);
            addHeadline("このMacにiPhone登録あり");
            break;
        // Only this face stands on the PlaceholderTile, since it alone passes frame height 220.
        case Face::placeholder:
            addSymbol("qrcode.viewfinder", 78, theme::Ink::secondary, 220);
            addStartButton("ペアリング開始", "link");
            break;
    }
}

}  // namespace quorvel::ui
