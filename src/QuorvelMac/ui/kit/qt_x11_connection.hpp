#pragma once

// The X connection Qt's windows were made on, for the requests about them that Qt does not make
// itself. Requests about a window go on its own connection, so they reach the X server after
// Qt's requests that made and mapped it.
#include <xcb/xcb.h>

namespace quorvel::ui {

// None when the application does not run on X11 (the offscreen platform of the tests).
xcb_connection_t* qtX11Connection();

}  // namespace quorvel::ui
