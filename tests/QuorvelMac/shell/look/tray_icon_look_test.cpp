// The tray icon's pixels read on light and dark trays alike: whether the tray names its colours
// or not (trayer, tinted dark, names none), in the light and the dark scheme, and after the
// desktop switches its scheme while the program runs; and on the screen, in a real trayer. The
// glyph keeps its shape in a slot of any shape, trayer's taller one too.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSystemTrayIcon>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "QuorvelMac/model/model_fixture.hpp"
#include "QuorvelMac/shell/quorvel_mac_app.hpp"
#include "QuorvelMac/shell/shell_x11_fixture.hpp"
#include "QuorvelMac/ui/kit/palette_colours.hpp"
#include "schemes.hpp"
#include "testkit/x11/tray_manager.hpp"

namespace quorvel {
namespace {

using namespace shelltest;
using testkit::TrayManagerStandIn;

// The grounds of trays as they come: a light panel, and a dark one such as trayer's tint.
const std::vector<QColor> grounds = {QColor("#f6f5f4"), QColor("#1f1f1f")};

// Of the icon's opaque pixels, the share that stands out from the tray's ground by 3:1 or more,
// what the accessibility rules ask of a graphic. The glyph alone in the ground's own shade has
// none; a glyph in a contrasting shade, or lined by one, has a good part.
double shareStandingOut(const QImage& icon, const QColor& ground) {
    int opaque = 0, standing = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            if (pixel.alpha() < 128)
                continue;
            ++opaque;
            standing += ui::theme::contrast(ui::theme::over(pixel, ground), ground) >= 3.0;
        }
    }
    return opaque == 0 ? 0.0 : static_cast<double>(standing) / opaque;
}

constexpr double legibleShare = 0.3;

// Where the glyph with its halo lies in what the screen shows, to a fraction of a pixel: the
// margins between it and the slot's edges. A pixel is drawn by the share its colour has gone from
// the tray's ground towards the colour farthest from it (the halo's, on a dark tray), as an
// antialiased edge is.
struct Margins {
    double left = 0, right = 0, top = 0, bottom = 0;
};

Margins drawnMargins(const QImage& shown, const QColor& ground) {
    const auto distance = [&](const QColor& colour) {
        return std::max({std::abs(colour.red() - ground.red()),
                         std::abs(colour.green() - ground.green()),
                         std::abs(colour.blue() - ground.blue())});
    };
    int farthest = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            farthest = std::max(farthest, distance(shown.pixelColor(x, y)));
    }
    // The most any pixel of each column and of each row is drawn.
    std::vector<double> columns(shown.width()), rows(shown.height());
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const double share =
                farthest == 0 ? 0.0 : double(distance(shown.pixelColor(x, y))) / farthest;
            columns[x] = std::max(columns[x], share);
            rows[y] = std::max(rows[y], share);
        }
    }
    // From one edge inwards up to the first line drawn in full, what each line leaves undrawn.
    const auto margin = [](auto begin, auto end) {
        double undrawn = 0;
        for (auto line = begin; line != end && *line < 0.98; ++line)
            undrawn += 1 - *line;
        return undrawn;
    };
    return {margin(columns.begin(), columns.end()), margin(columns.rbegin(), columns.rend()),
            margin(rows.begin(), rows.end()), margin(rows.rbegin(), rows.rend())};
}

// The glyph drawn square at the slot's smaller side, in the slot's middle: its width and height
// are the same within a pixel, and so are its middle and the slot's.
void expectSquareAndCentred(const Margins& drawn, const QSize& slot, const std::string& what) {
    const double width = slot.width() - drawn.left - drawn.right;
    const double height = slot.height() - drawn.top - drawn.bottom;
    const auto shown = [&] {
        return what + ": drawn " + std::to_string(width) + " x " + std::to_string(height) +
               " with margins " + std::to_string(drawn.left) + ", " + std::to_string(drawn.right) +
               " across and " + std::to_string(drawn.top) + ", " + std::to_string(drawn.bottom) +
               " down";
    };
    EXPECT_LE(std::abs(width - height), 1.0) << shown();
    EXPECT_GE(std::min(width, height), std::min(slot.width(), slot.height()) * 0.85) << shown();
    // Its middle within a pixel of the slot's: half the difference of opposite margins.
    EXPECT_LE(std::abs(drawn.left - drawn.right) / 2, 1.0) << shown();
    EXPECT_LE(std::abs(drawn.top - drawn.bottom) / 2, 1.0) << shown();
}

// Notes the size at which Qt's XEmbed tray icon last painted itself. Qt makes that window anew
// when the tray announces itself again, so the note names the window too.
class TrayIconPaints : public QObject {
public:
    TrayIconPaints() { qApp->installEventFilter(this); }
    ~TrayIconPaints() override { qApp->removeEventFilter(this); }

    // Qt's tray icon window now (Qt names it so); none while there is no tray.
    static QWidget* window() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("QSystemTrayIconSys"))
                return widget;
        }
        return nullptr;
    }

    QPointer<QWidget> painted;
    QSize size;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint &&
            watched->objectName() == QLatin1String("QSystemTrayIconSys")) {
            painted = static_cast<QWidget*>(watched);
            size = painted->size();
        }
        return false;
    }
};

class TrayIconLookTest : public modeltest::ModelTest, protected X11Scene {
protected:
    TrayIconLookTest() : X11Scene(home.dataHome()) {}

    // With its tray icon (and no windows).
    void startApp() {
        QuorvelMacApp::Parts parts;
        parts.observer = makeObserver();
        parts.makeModel = [this] { return makeModel(); };
        app = std::make_unique<QuorvelMacApp>(std::move(parts));
        ASSERT_NE(app->trayIcon(), nullptr);
    }

    // The tray's pixels at the size of an XEmbed tray.
    QImage trayPixels() const { return app->trayIcon()->icon().pixmap(QSize(22, 22)).toImage(); }
    // The glyph's colour: the top of its ring (the halo only lines its edges).
    QColor ink() const { return trayPixels().pixelColor(11, 3); }

    void expectLegible(const std::string& what) {
        const QImage pixels = trayPixels();
        for (const QColor& ground : grounds) {
            EXPECT_GE(shareStandingOut(pixels, ground), legibleShare)
                << what << " on " << ground.name().toStdString();
        }
    }

    // trayer, an XEmbed tray, tinted dark and naming no colour for its icons; ended before the
    // application. Its slots are taller than wide.
    void startTrayer() {
        trayer = testkit::TrayerPanel::darkTopBar(x11);
        ASSERT_TRUE(trayer) << "trayer did not start";
    }

    // The tray icon as the screen shows it in its slot, and the slot. The tray sizes the icon's
    // window after taking it in, and Qt paints it again at that size: the screen is read once Qt
    // has painted the window at the size the X server gives it and the X server has carried
    // that painting out. Called after startApp before the event loop runs again, so that no
    // painting goes unnoted.
    void readShownTrayIcon(QImage& shown, QRect& slot) {
        TrayIconPaints paints;
        const bool read = runLoopUntil([&] {
            QWidget* window = TrayIconPaints::window();
            if (!window || paints.painted != window)
                return false;
            const auto id = static_cast<xcb_window_t>(window->winId());
            const auto onServer = x11.rootRect(id);
            if (!onServer || paints.size != QSize(onServer->width, onServer->height))
                return false;
            qtRoundTrip();
            const auto pixels = x11.pixels(x11.root(), *onServer);
            if (pixels.empty() || x11.rootRect(id) != onServer)
                return false;
            slot = QRect(onServer->x, onServer->y, onServer->width, onServer->height);
            shown = QImage(reinterpret_cast<const uchar*>(pixels.data()), slot.width(),
                           slot.height(), QImage::Format_RGB32)
                        .copy();
            return true;
        });
        ASSERT_TRUE(read) << "the icon was never painted at the size of its slot";
    }

    std::unique_ptr<QuorvelMacApp> app;
    // Declared after the application, so that it ends first, as a panel may.
    std::unique_ptr<testkit::TrayerPanel> trayer;
};

TEST_F(TrayIconLookTest, ReadsOnLightAndDarkTraysWhetherOrNotTheyNameTheirColours) {
    TrayManagerStandIn tray;
    startApp();
    struct Naming {
        std::string name;
        std::vector<std::uint32_t> colours;  // none: the tray names no colour
        QColor ink;                          // invalid: the palette's text colour
    };
    const std::vector<Naming> namings = {
        {"a tray that names a light ink", TrayManagerStandIn::colours(0xf6, 0xf5, 0xf4),
         QColor(0xf6, 0xf5, 0xf4)},
        {"a tray that names a dark ink", TrayManagerStandIn::colours(0x2e, 0x34, 0x36),
         QColor(0x2e, 0x34, 0x36)},
        {"a tray that names none", {}, QColor()},
    };
    for (const auto& scheme : ui::testing::schemes()) {
        const ui::testing::SchemeScope scope(scheme.palette);
        for (const Naming& naming : namings) {
            if (naming.colours.empty())
                tray.removeColours();
            else
                tray.setColours(naming.colours);
            const QColor expected =
                naming.ink.isValid() ? naming.ink : qGuiApp->palette().color(QPalette::WindowText);
            ASSERT_TRUE(runLoopUntil([&] { return ink() == expected; }))
                << scheme.name << ", " << naming.name;
            expectLegible(scheme.name + ", " + naming.name);
        }
    }
}

// The desktop switching its scheme changes the application's palette: the icon is drawn again
// in the new colours at once, with no other change to bring it about.
TEST_F(TrayIconLookTest, ASchemeChangeRedrawsTheIcon) {
    startApp();
    const QColor lightInk = qGuiApp->palette().color(QPalette::WindowText);
    ASSERT_EQ(ink(), lightInk);
    {
        const ui::testing::SchemeScope dark(ui::testing::darkPalette());
        EXPECT_EQ(ink(), QColor("#ffffff"));
        expectLegible("dark scheme");
    }
    EXPECT_EQ(ink(), lightInk);
    expectLegible("light scheme");
}

// trayer, an XEmbed tray, tinted dark: it names no colour for its icons, so the glyph is drawn in
// the light scheme's text colour, black, which the halo must lift off the tint on the screen.
TEST_F(TrayIconLookTest, StandsOutOnTheScreenInADarkTrayerThatNamesNoColour) {
    if (!testkit::TrayerPanel::installed())
        GTEST_SKIP() << "trayer is not installed";
    ASSERT_NO_FATAL_FAILURE(startTrayer());
    startApp();
    QImage shown;
    QRect where;
    ASSERT_NO_FATAL_FAILURE(readShownTrayIcon(shown, where));
    // The glyph's ink is the palette's text colour; the tray's ground is what its corner shows.
    const QColor glyph = qGuiApp->palette().color(QPalette::WindowText);
    bool inked = false;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            inked = inked || shown.pixelColor(x, y) == glyph;
    }
    ASSERT_TRUE(inked) << "the glyph is not on the screen";
    const QColor ground = shown.pixelColor(0, 0);
    ASSERT_LT(ui::theme::contrast(ground, QColor("#000000")), 1.5) << "the tray is not dark";
    // The screen's pixels against the icon's own, drawn at the size the tray gave it.
    const QImage icon = app->trayIcon()->icon().pixmap(where.size()).toImage();
    int opaque = 0, standing = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            opaque += icon.pixelColor(x, y).alpha() >= 128;
            standing += ui::theme::contrast(shown.pixelColor(x, y), ground) >= 3.0;
        }
    }
    EXPECT_GE(standing, legibleShare * opaque);
}

// An XEmbed tray paints the icon into the whole of its slot, which is not always square: the
// glyph stays round, as large as the slot's smaller side allows, in the slot's middle. Painted
// as Qt's XEmbed icon paints it, into slots of several shapes and pixel ratios.
TEST_F(TrayIconLookTest, TheGlyphIsSquareAndCentredInASlotOfAnyShape) {
    startApp();
    const QColor ground = grounds.back();
    struct Slot {
        QSize size;
        qreal ratio;
    };
    // Square, taller as trayer's, wider as on a vertical panel, an odd difference, a side under
    // the drawing's own 18 points, and a screen at twice and one and a half pixels a point.
    const std::vector<Slot> shapes = {
        {{22, 22}, 1.0}, {{22, 30}, 1.0}, {{30, 22}, 1.0}, {{24, 31}, 1.0},
        {{16, 40}, 1.0}, {{22, 30}, 2.0}, {{22, 30}, 1.5},
    };
    for (const Slot& slot : shapes) {
        const QSize pixels = (QSizeF(slot.size) * slot.ratio).toSize();
        QImage shown(pixels, QImage::Format_ARGB32_Premultiplied);
        shown.setDevicePixelRatio(slot.ratio);
        shown.fill(ground);
        QPainter painter(&shown);
        app->trayIcon()->icon().paint(&painter, QRect(QPoint(0, 0), slot.size));
        painter.end();
        expectSquareAndCentred(drawnMargins(shown, ground), pixels,
                               std::to_string(slot.size.width()) + " x " +
                                   std::to_string(slot.size.height()) + " at " +
                                   std::to_string(slot.ratio));
    }
}

// The same on the screen, in trayer, whose slot is taller than wide.
TEST_F(TrayIconLookTest, TheGlyphIsSquareAndCentredOnTheScreenInTrayersTallSlot) {
    if (!testkit::TrayerPanel::installed())
        GTEST_SKIP() << "trayer is not installed";
    ASSERT_NO_FATAL_FAILURE(startTrayer());
    startApp();
    QImage shown;
    QRect slot;
    ASSERT_NO_FATAL_FAILURE(readShownTrayIcon(shown, slot));
    ASSERT_NE(slot.width(), slot.height()) << "trayer gave a square slot";
    expectSquareAndCentred(drawnMargins(shown, shown.pixelColor(0, 0)), slot.size(),
                           "in trayer's slot");
}

}  // namespace
}  // namespace quorvel
