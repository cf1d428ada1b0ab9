/*
 * Returns Qt's X11 connection, or null when there is no QGuiApplication or the platform is not
 * xcb.
 */
#include "QuorvelMac/ui/kit/qt_x11_connection.hpp"

#include <QGuiApplication>

namespace quorvel::ui {

xcb_connection_t* qtX11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace quorvel::ui
