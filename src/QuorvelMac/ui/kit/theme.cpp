/*
 * Maps the design's colours, text styles and symbols onto Qt objects. Each colour getter reads its
 * ink through colour(), or reads the application palette, at the moment it is called, so callers
 * get the current scheme's value; only the lock action fill is worked out once and kept. Fonts
 * start from the application font (or the system fixed font), are scaled by a style's ratio and
 * pass through weighted(), which draws semibold as bold. A symbol name goes through one static
 * table to a freedesktop icon name, desktopIcon loads that shape, and tintedSymbolIcon colours it
 * from an ink or a fixed colour.
 */
#include "QuorvelMac/ui/kit/theme.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <algorithm>

#include "QuorvelMac/ui/kit/desktop_icons.hpp"
#include "QuorvelMac/ui/kit/symbolic_icons.hpp"
#include "QuorvelMac/ui/kit/text_label.hpp"

namespace quorvel::ui::theme {

QColor green() {
    return colour(Ink::green);
}
QColor orange() {
    return colour(Ink::orange);
}
QColor red() {
    return colour(Ink::red);
}
QColor blue() {
    return colour(Ink::blue);
}
QColor accent() {
    return colour(Ink::accent);
}
QColor onAccent() {
    return colour(Ink::onAccent);
}
QColor gray() {
    return colour(Ink::gray);
}
QColor secondary() {
    return colour(Ink::secondary);
}
QColor tertiary() {
    return colour(Ink::tertiary);
}
QColor primary() {
    return colour(Ink::primary);
}
QColor separator() {
    return colour(Ink::separator);
}
QColor controlBackground() {
    // Read straight from the palette rather than from an ink, so it changes whenever the
    // application palette does.
    return QApplication::palette().color(QPalette::Base);
}
QColor windowBackground() {
    return QApplication::palette().color(QPalette::Window);
}
QColor lockActionFill() {
    // One blue whatever the scheme: found once, not at every paint of the button.
    static const QColor fill =
        readableFill(QColor::fromRgbF(0.05f, 0.42f, 0.95f), lockActionText());
    return fill;
}
QColor lockActionText() {
    return QColor(Qt::white);
}

namespace {

double basePointSize() {
    // QFont::pointSizeF() answers -1 when the application font was sized in pixels, so any size
    // that is not positive falls back to 10 points.
    const double size = QApplication::font().pointSizeF();
    return size > 0 ? size : 10.0;
}

// Sizes relative to the body text, in the ratios of the usual desktop type ramp.
double scale(TextStyle style) {
    switch (style) {
        case TextStyle::body:
            return 1.0;
        case TextStyle::callout:
            return 0.94;
        case TextStyle::caption:
            return 0.85;
        case TextStyle::headline:
            return 1.0;
        case TextStyle::subheadline:
            return 0.92;
        case TextStyle::title2:
            return 1.4;
        case TextStyle::title3:
            return 1.2;
    }
    // Reached only by a value outside the enumerators listed above, which is then drawn at body
    // size.
    return 1.0;
}

}  // namespace

QFont font(TextStyle style) {
    // Headline has the same 1.0 ratio as body and differs only in weight: DemiBold, which
    // weighted() turns into Bold.
    return font(style, style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QFont weighted(QFont font, QFont::Weight weight) {
    // Only DemiBold is replaced; every other weight, Medium included, is set as asked.
    font.setWeight(weight == QFont::DemiBold ? QFont::Bold : weight);
    return font;
}

QFont font(TextStyle style, QFont::Weight weight) {
    QFont result = QApplication::font();
    result.setPointSizeF(basePointSize() * scale(style));
    return weighted(result, weight);
}

QFont systemFont(double pointSize, QFont::Weight weight) {
    QFont result = QApplication::font();
    result.setPointSizeF(pointSize);
    return weighted(result, weight);
}

QFont monospacedFont(double pointSize, QFont::Weight weight) {
    // The style hint tells font matching to fall back to another monospaced font if the fixed
    // font's family is unavailable.
    QFont result = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    result.setStyleHint(QFont::Monospace);
    result.setPointSizeF(pointSize);
    return weighted(result, weight);
}

namespace {

// Each symbol name of the design and the freedesktop symbolic icon that stands for it. The
// symbolic icons are monochrome drawings, so tinting keeps their shape.
const QHash<QString, QString>& symbolTable() {
    // Built once on first use. Lookups match a name exactly, so "lock.open" and "lock.open.fill"
    // each need their own entry, even where both map to the same icon.
    static const QHash<QString, QString> table{
        {"speedometer", "power-profile-balanced-symbolic"},
        {"shield", "security-high-symbolic"},
        {"globe", "globe-symbolic"},
        {"iphone", "phone-apple-iphone-symbolic"},
        {"exclamationmark.circle.fill", "emblem-important-symbolic"},
        {"exclamationmark.circle", "emblem-important-symbolic"},
        {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
        {"exclamationmark.triangle", "dialog-warning-symbolic"},
        {"lock.open.fill", "changes-allow-symbolic"},
        {"lock.open", "changes-allow-symbolic"},
        {"lock.fill", "changes-prevent-symbolic"},
        {"pause.circle", "media-playback-pause-symbolic"},
        {"checkmark.circle.fill", "emblem-default-symbolic"},
        {"checkmark.circle", "selection-mode-symbolic"},
        {"checkmark", "object-select-symbolic"},
        {"clock.fill", "preferences-system-time-symbolic"},
        {"clock.arrow.circlepath", "document-open-recent-symbolic"},
        {"clock.badge.exclamationmark", "appointment-soon-symbolic"},
        {"antenna.radiowaves.left.and.right.slash", "bluetooth-disabled-symbolic"},
        {"antenna.radiowaves.left.and.right", "bluetooth-active-symbolic"},
        {"arrow.clockwise", "view-refresh-symbolic"},
        {"link", "link-symbolic"},
        {"plus", "list-add-symbolic"},
        {"hand.raised", "preferences-system-privacy-symbolic"},
        {"app.dashed", "view-app-grid-symbolic"},
        {"app", "checkbox-symbolic"},
        {"ellipsis.circle", "view-more-horizontal-symbolic"},
        {"qrcode.viewfinder", "qr-code-scanner-symbolic"},
        {"qrcode", "preferences-desktop-apps-symbolic"},
        {"macwindow", "sidebar-show-symbolic"},
        {"gearshape", "emblem-system-symbolic"},
        {"app.badge", "help-about-symbolic"},
        {"book", "accessories-dictionary-symbolic"},
        {"questionmark.circle", "dialog-question-symbolic"},
        {"doc.text", "x-office-document-symbolic"},
        {"circle.dashed", "radio-symbolic"},
    };
    return table;
}

}  // namespace

std::vector<QString> symbolNames() {
    // QHash keeps its keys in no set order; sorting gives callers the same sequence every run.
    std::vector<QString> names(symbolTable().keyBegin(), symbolTable().keyEnd());
    std::sort(names.begin(), names.end());
    return names;
}

QString symbolicIconName(const QString& name) {
    // QHash::value returns an empty QString for a name that is not in the table.
    return symbolTable().value(name);
}

QIcon symbolShape(const QString& name) {
    const QString iconName = symbolicIconName(name);
    // An unknown name yields a null icon without asking the icon themes at all.
    return iconName.isEmpty() ? QIcon() : desktopIcon(iconName);
}

QIcon symbol(const QString& name, Ink ink) {
    // The ink is captured and handed over inside a callable rather than as a colour, so its value
    // can be read later instead of being fixed at this call.
    return tintedSymbolIcon(symbolicIconName(name), symbolShape(name),
                            [ink] { return colour(ink); });
}

QIcon symbol(const QString& name, const QColor& colour) {
    // The colour is captured by value: this icon keeps that one colour through any later change of
    // scheme.
    return tintedSymbolIcon(symbolicIconName(name), symbolShape(name), [colour] { return colour; });
}

QPixmap tintedSymbol(const QString& name, int side, const QColor& colour) {
    // The pixmap is made at the application's pixel ratio, 1.0 when there is no application
    // object: a side of 16 at ratio 2 gives a 32×32 device-pixel image that draws as 16 points.
    return symbol(name, colour).pixmap(QSize(side, side), qApp ? qApp->devicePixelRatio() : 1.0);
}

QLabel* makeLabel(const QString& text, TextStyle style, Ink ink, QWidget* parent) {
    // A TextLabel rather than a plain QLabel, so its height holds glyphs drawn by fallback fonts.
    auto* label = new TextLabel(text, parent);
    label->setFont(font(style));
    label->setWordWrap(true);
    setForeground(label, ink);
    return label;
}

}  // namespace quorvel::ui::theme
