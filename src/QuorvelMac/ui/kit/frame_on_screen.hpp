#pragma once

// A window's whole frame, the window manager's decoration included, stays inside the available
// area of its screen (the work area that panels leave). Whatever a window manager does, the frame
// is checked where it really lies once the window manager has placed the window after each
// showing, and again whenever the window's size changed while shown; a frame that reaches past
// the area is moved back inside. A move the user makes is left alone.
class QWidget;

namespace quorvel::ui {

// From now on, for as long as `window` (a top-level widget) lives.
void keepFrameOnScreen(QWidget* window);

}  // namespace quorvel::ui
