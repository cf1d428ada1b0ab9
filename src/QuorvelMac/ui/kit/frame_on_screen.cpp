#include "QuorvelMac/ui/kit/frame_on_screen.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "QuorvelMac/ui/kit/qt_x11_connection.hpp"
#include "QuorvelPlatform/logging/log_categories.hpp"
#include "QuorvelPlatform/windows/frame_inside_area.hpp"

namespace quorvel::ui {
namespace {

// The screen's available area in the X server's pixels: Qt keeps logical pixels, and a screen's
// logical origin is its native one.
windows::PixelGeometry nativeAvailableArea(const QScreen& screen) {
    const qreal ratio = screen.devicePixelRatio();
    const QRect area = screen.availableGeometry();
    const QPoint origin = screen.geometry().topLeft();
    return {origin.x() + qRound((area.x() - origin.x()) * ratio),
            origin.y() + qRound((area.y() - origin.y()) * ratio), qRound(area.width() * ratio),
            qRound(area.height() * ratio)};
}

class FrameOnScreen : public QObject {
public:
    explicit FrameOnScreen(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            // The program's own showing; a window the window system shows again (restored after
            // it was minimised) keeps its place.
            if (event->type() == QEvent::Show && !event->spontaneous())
                followNativeWindow();
            return false;
        }
        auto* handle = qobject_cast<QWindow*>(watched);
        if (!handle || handle != window_->windowHandle())
            return false;
        // The window manager places a window before it maps it, so the first exposure after a
        // showing finds it where the window manager put it. A size the window system reports
        // has reached the server, and the window manager keeps the window's corner where it
        // was. A move alone is the user's or ours, and is left alone.
        if (event->type() == QEvent::Expose && !placed_ && handle->isExposed()) {
            placed_ = true;
            keepInside();
        } else if (event->type() == QEvent::Resize && placed_) {
            keepInside();
        }
        return false;
    }

private:
    // Each showing after a close maps a native window of its own, placed anew.
    void followNativeWindow() {
        placed_ = false;
        if (QWindow* handle = window_->windowHandle())
            handle->installEventFilter(this);
    }

    void keepInside() {
        xcb_connection_t* connection = qtX11Connection();
        const QScreen* screen = window_->screen();
        if (!connection || !screen)
            return;
        const auto id = static_cast<xcb_window_t>(window_->winId());
        if (windows::moveFrameInside(connection, id, nativeAvailableArea(*screen))) {
            qCDebug(lcWindows, "moved the window \"%s\" back inside the screen's available area",
                    qUtf8Printable(window_->windowTitle()));
        }
    }

    QWidget* window_;
    bool placed_ = false;
};

}  // namespace

void keepFrameOnScreen(QWidget* window) {
    new FrameOnScreen(window);
}

}  // namespace quorvel::ui
