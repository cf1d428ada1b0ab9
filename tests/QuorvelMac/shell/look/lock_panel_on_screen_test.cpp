// The lock panel as the screen shows it under real window managers, a compositing one among
// them: what X reports (the panel mapped over the window, on top) is not enough there, as a
// compositor draws the screen from windows of its own choosing. So the screen's own pixels where
// the panel stands are compared with the panel's, while the locked window, which draws all over
// itself all the time as a video does, goes fullscreen, comes back and moves.
#include <QCoreApplication>
#include <QImage>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "QuorvelMac/model/model_fixture.hpp"
#include "QuorvelMac/shell/quorvel_mac_app.hpp"
#include "QuorvelMac/shell/shell_x11_fixture.hpp"
#include "artefacts.hpp"
#include "tools/x11_window_colours.hpp"

namespace quorvel {
namespace {

using namespace shelltest;

struct WindowManager {
    std::string name;
    QString program;
    QStringList arguments;
    // It owns "_NET_WM_CM_S0" once it draws the screen itself.
    bool compositing = false;
};

void PrintTo(const WindowManager& manager, std::ostream* out) {
    *out << manager.name;
}

const std::vector<WindowManager> windowManagers = {
    {"openbox", "openbox", {"--sm-disable"}, false},
    // GNOME on X11, drawing in software under Xvfb.
    {"mutter", "mutter", {"--x11", "--replace", "--sm-disable"}, true},
};

class LockPanelOnScreenTest : public modeltest::ModelTest,
                              protected X11Scene,
                              public ::testing::WithParamInterface<WindowManager> {
protected:
    LockPanelOnScreenTest() : X11Scene(home.dataHome()) {}

    xcb_window_t panelWindow() const {
        return static_cast<xcb_window_t>(app->overlayController().panel()->winId());
    }

    // The panel's own pixels; empty when the server gives none.
    std::vector<std::uint32_t> panelPixels(PixelRect rect) {
        return x11.pixels(panelWindow(), {0, 0, rect.width, rect.height});
    }

    // One look at the screen: each thing "seen over" rests on, so that a wait that fails says
    // which of them failed.
    struct Sighting {
        std::optional<PixelRect> cover;
        std::optional<testkit::X11Harness::TopLevel> top;
        bool topIsPanel = false;
        std::size_t panelPixels = 0;
        std::size_t panelWindowColoured = 0;
        std::size_t screenDiffering = 0;
        // Where the differing pixels lie, in the panel's own coordinates.
        PixelRect differingBounds;
        std::size_t screenWindowColoured = 0;

        // The panel stands over the client's frame below its title bar, above every other window
        // (a window manager has windows of its own), and the screen shows the panel's own pixels
        // there, none of them the window's colours.
        bool seen() const {
            return cover && topIsPanel && top->rect == *cover && panelPixels > 0 &&
                   panelWindowColoured == 0 && screenDiffering == 0;
        }
    };

    friend std::ostream& operator<<(std::ostream& out, const Sighting& s) {
        const auto rect = [&](const PixelRect& r) {
            out << r.x << ',' << r.y << ' ' << r.width << 'x' << r.height;
        };
        out << "cover ";
        if (s.cover)
            rect(*s.cover);
        else
            out << "unknown";
        out << "; top-most ";
        if (s.top) {
            out << (s.topIsPanel ? "the panel at " : "another window at ");
            rect(s.top->rect);
        } else {
            out << "nothing";
        }
        out << "; the panel's own pixels " << s.panelPixels << " (" << s.panelWindowColoured
            << " in the window's colours); the screen differs in " << s.screenDiffering
            << " of them (within ";
        rect(s.differingBounds);
        out << "), " << s.screenWindowColoured << " in the window's colours";
        return out;
    }

    static bool isWindowColour(std::uint32_t pixel) {
        return std::find(std::begin(testkit::redrawColours), std::end(testkit::redrawColours),
                         pixel) != std::end(testkit::redrawColours);
    }

    Sighting look(xcb_window_t client) {
        Sighting s;
        s.cover = x11.coverRect(client);
        const auto tops = x11.mappedTopLevels();
        if (!tops.empty()) {
            s.top = tops.back();
            s.topIsPanel = tops.back().window == panelWindow();
        }
        if (!s.cover)
            return s;
        const auto own = panelPixels(*s.cover);
        const auto screen = x11.pixels(x11.root(), *s.cover);
        s.panelPixels = own.size();
        s.panelWindowColoured = std::count_if(own.begin(), own.end(), isWindowColour);
        s.screenWindowColoured = std::count_if(screen.begin(), screen.end(), isWindowColour);
        if (screen.size() != own.size()) {
            s.screenDiffering = std::max(own.size(), screen.size());
        } else {
            int left = s.cover->width, top = s.cover->height, right = -1, bottom = -1;
            for (std::size_t i = 0; i < own.size(); ++i) {
                if (own[i] == screen[i])
                    continue;
                ++s.screenDiffering;
                const int x = int(i % std::size_t(s.cover->width));
                const int y = int(i / std::size_t(s.cover->width));
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
            if (s.screenDiffering > 0)
                s.differingBounds = {left, top, right - left + 1, bottom - top + 1};
        }
        return s;
    }

    // Waits until the panel is seen over the client and `also` holds; when it never is, says how
    // the last look fell short and keeps the screen as a picture.
    ::testing::AssertionResult seenOverWhile(xcb_window_t client, const char* moment,
                                             const std::function<bool()>& also) {
        std::optional<Sighting> last;
        if (runLoopUntil([&] {
                if (!also())
                    return false;
                last = look(client);
                return last->seen();
            }))
            return ::testing::AssertionSuccess();
        if (!last)
            return ::testing::AssertionFailure() << moment << ": the window never got there";
        const QString picture =
            ui::testing::artefactPath(QStringLiteral("%1-%2-%3.png")
                                          .arg(QString::fromStdString(GetParam().name),
                                               QString::fromUtf8(moment).replace(' ', '-'))
                                          .arg(QCoreApplication::applicationPid()));
        keepPicture(x11.root(), *x11.rootRect(x11.root()), picture);
        if (last->cover)
            keepPicture(panelWindow(), {0, 0, last->cover->width, last->cover->height},
                        QString(picture).replace(".png", "-panel.png"));
        return ::testing::AssertionFailure()
               << moment << ": " << *last << "; the screen is in " << picture.toStdString()
               << ", the panel's own pixels beside it";
    }

    void keepPicture(xcb_window_t drawable, PixelRect rect, const QString& path) {
        const auto pixels = x11.pixels(drawable, rect);
        if (pixels.empty())
            return;
        QImage image(rect.width, rect.height, QImage::Format_RGB32);
        for (int y = 0; y < rect.height; ++y)
            std::copy_n(pixels.begin() + std::ptrdiff_t(y) * rect.width, rect.width,
                        reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
        image.save(path);
    }

    std::unique_ptr<QuorvelMacApp> app;
};

TEST_P(LockPanelOnScreenTest, ThePanelIsSeenOverTheLockedWindowThroughFullscreenAndAMove) {
    const WindowManager& manager = GetParam();
    auto session = testkit::WindowManagerSession::start(x11, manager.program, manager.arguments);
    if (!session)
        GTEST_SKIP() << manager.name << " is not installed";
    if (manager.compositing) {
        ASSERT_TRUE(runLoopUntil([&] {
            return x11.selectionOwner("_NET_WM_CM_S0") != XCB_WINDOW_NONE;
        })) << manager.name
            << " never drew the screen itself";
    }
    accessibility->trusted = true;
    testkit::TestWindow editor("editor", "Editor", PixelRect{100, 100, 400, 300},
                               {.redrawing = true});
    ASSERT_TRUE(managed({editor.id()}));

    QuorvelMacApp::Parts parts;
    parts.observer = makeObserver();
    parts.makeModel = [this] { return makeModel(); };
    parts.showScenes = false;
    app = std::make_unique<QuorvelMacApp>(std::move(parts));
    app->model().addMacApplicationTargets(
        {{"org.example.Editor", "Editor", (applications / "org.example.Editor.desktop").string()}});

    x11.requestActivation(editor.id());
    ASSERT_TRUE(runLoopUntil([&] { return x11.active() == editor.id(); }));
    ASSERT_TRUE(seenOverWhile(editor.id(), "first shown", [] { return true; }));
    const auto windowed = *x11.rootRect(editor.id());

    const auto screen = *x11.rootRect(x11.root());
    x11.requestFullscreen(editor.id(), true);
    EXPECT_TRUE(seenOverWhile(editor.id(), "fullscreen",
                              [&] { return x11.rootRect(editor.id()) == screen; }));

    // mutter takes a fullscreen window that has drawn all over itself in 100 frames in a row for
    // a video or a game and stops compositing it; give it well over that before coming back.
    const long framesBefore = editor.framesDrawn();
    ASSERT_TRUE(runLoopUntil([&] { return editor.framesDrawn() >= framesBefore + 200; }));
    // The screen and the panel are read by two requests while the compositor paints: the check
    // waits for a reading of a settled screen, as every other check here does. The fault it looks
    // for does not pass: it lasts until the panel is mapped again.
    EXPECT_TRUE(seenOverWhile(editor.id(), "a while in fullscreen", [] { return true; }));

    x11.requestFullscreen(editor.id(), false);
    EXPECT_TRUE(seenOverWhile(editor.id(), "back from fullscreen",
                              [&] { return x11.rootRect(editor.id()) == windowed; }));

    const PixelRect moved{windowed.x + 150, windowed.y + 120, windowed.width, windowed.height};
    x11.moveResize(editor.id(), moved);
    EXPECT_TRUE(seenOverWhile(editor.id(), "moved", [&] {
        const auto now = x11.rootRect(editor.id());
        return now && now->x != windowed.x;
    }));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LockPanelOnScreenTest, ::testing::ValuesIn(windowManagers),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorvel
