#pragma once

// A failure that follows a press must be seen without scrolling: the pane scrolls to the line
// that tells it.
class QScrollArea;
class QWidget;

namespace quorvel::ui {

// From the next turn of the event loop on, scrolls the scroll area that `widget` lies in until
// the widget is in view, if it is shown by then, and again on each later turn while what the
// press changed above it still moves it. The next turn, because by then the press and the
// model's answer to it have run to their end.
void bringIntoViewLater(QWidget* widget);

// The nearest scroll area that `widget` lies in; none when it lies in none.
QScrollArea* enclosingScrollArea(QWidget* widget);

}  // namespace quorvel::ui
