#include "QuorvelMac/ui/kit/bring_into_view.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace quorvel::ui {

namespace {

// Room left above and below the widget, the panes' spacing.
constexpr int margin = 14;
// More turns than any change of a pane takes to settle; a bound, so a layout that never settles
// cannot keep the loop busy.
constexpr int mostTurns = 16;

// Showing a widget only asks for new layouts, and each layout that answers asks the one above
// it in turn: one round per level settles them all, so the widget's place is known.
void settleLayouts(QWidget* widget, QScrollArea* scroll) {
    for (QWidget* level = widget; level && level != scroll; level = level->parentWidget())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The widget's place in the scrolled content, and the content's height.
QRect placeIn(QWidget* widget, QScrollArea* scroll) {
    return {widget->mapTo(scroll->widget(), QPoint(0, 0)),
            QSize(widget->width(), scroll->widget()->height())};
}

// Widgets added to a shown pane are shown on a later turn (Qt queues it), so what a press
// rebuilds above the widget may still move it: the widget is scrolled to on each turn until
// its place stays the same from one turn to the next.
void revealOnNextTurn(QPointer<QWidget> widget, QRect lastPlace, int turnsLeft) {
    QTimer::singleShot(0, widget, [widget, lastPlace, turnsLeft] {
        if (!widget || !widget->isVisible())
            return;
        QScrollArea* scroll = enclosingScrollArea(widget);
        if (!scroll || !scroll->widget())
            return;
        settleLayouts(widget, scroll);
        scroll->ensureWidgetVisible(widget, 0, margin);
        const QRect place = placeIn(widget, scroll);
        if (place != lastPlace && turnsLeft > 1)
            revealOnNextTurn(widget, place, turnsLeft - 1);
    });
}

}  // namespace

QScrollArea* enclosingScrollArea(QWidget* widget) {
    for (QWidget* level = widget->parentWidget(); level; level = level->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(level))
            return scroll;
    }
    return nullptr;
}

void bringIntoViewLater(QWidget* widget) {
    revealOnNextTurn(widget, QRect(), mostTurns);
}

}  // namespace quorvel::ui
