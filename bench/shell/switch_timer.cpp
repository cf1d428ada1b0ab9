/*
 * Times switches to a locked window on an X connection of its own. The constructor selects
 * property and substructure events on the root. Each measure() first activates the other window
 * and waits until the cover is unmapped, then drops the queued events, activates the locked window
 * and times from the matching _NET_ACTIVE_WINDOW PropertyNotify to the moment covers() holds.
 * awaitEvents is the one wait loop: it feeds events to a callback and re-checks a condition after
 * each one.
 */
#include "shell/switch_timer.hpp"

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "support/bench_support.hpp"
#include "testkit/qt_wait.hpp"

namespace quorvel::bench {

using Clock = std::chrono::steady_clock;

SwitchTimer::SwitchTimer(xcb_window_t locked, xcb_window_t other, testkit::PixelRect coverRect)
    : locked_(locked),
      other_(other),
      coverRect_(coverRect),
      activeAtom_(x11_.atom("_NET_ACTIVE_WINDOW")) {
    // The active window's changes, and the maps, unmaps and restacks of the top-level windows.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The selection and the round trip both come before any activation, so no notification of a
    // later switch can be missed.
    xcb_change_window_attributes(x11_.connection(), x11_.root(), XCB_CW_EVENT_MASK, &mask);
    // A round trip: the events are selected from here on.
    std::free(xcb_get_input_focus_reply(x11_.connection(), xcb_get_input_focus(x11_.connection()),
                                        nullptr));
}

double SwitchTimer::measure(xcb_window_t cover) {
    // Going away first makes each timed switch start from the same state: the cover unmapped and
    // the locked window inactive.
    activate(other_);
    if (!awaitEvents([](const xcb_generic_event_t&) {}, [&] { return isAway(cover); }))
        throw std::runtime_error("the other window did not become active with the cover gone");
    // What came before is all in the queue by now (the last look's replies came after it): a
    // change of the active window from here on follows the request below.
    dropPendingEvents();
    std::optional<Clock::time_point> start;
    activate(locked_);
    // Only the first PropertyNotify on _NET_ACTIVE_WINDOW that names the locked window sets the
    // start; masking with 0x7f also accepts events sent with the send-event bit.
    const auto see = [&](const xcb_generic_event_t& event) {
        if (start || (event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY ||
            reinterpret_cast<const xcb_property_notify_event_t&>(event).atom != activeAtom_)
            return;
        // The time is taken before x11_.active() makes its round trip, so that query's latency is
        // not counted. A notify naming another window is ignored.
        const auto at = Clock::now();
        if (x11_.active() == locked_)
            start = at;
    };
    // The message says which stage failed: whether the active-window change was seen at all.
    if (!awaitEvents(see, [&] { return start && covers(cover); }))
        throw std::runtime_error(start ? "the cover did not come over the locked window"
                                       : "the locked window did not become active");
    // The end time follows covers()'s round trip, so that round trip is part of the figure.
    return milliseconds(*start, Clock::now());
}

bool SwitchTimer::covers(xcb_window_t cover) {
    xcb_connection_t* c = x11_.connection();
    // Asked together, answered in one round trip.
    const auto attributesCookie = xcb_get_window_attributes(c, cover);
    const auto geometryCookie = xcb_get_geometry(c, cover);
    const auto treeCookie = xcb_query_tree(c, x11_.root());
    auto* attributes = xcb_get_window_attributes_reply(c, attributesCookie, nullptr);
    auto* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    auto* tree = xcb_query_tree_reply(c, treeCookie, nullptr);
    // xcb_get_geometry gives a position relative to the parent, so the match with root coordinates
    // holds only for a child of the root, which the stacking check also requires. A failed reply
    // counts as not covering.
    bool ok = attributes && geometry && tree && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
              testkit::PixelRect{geometry->x, geometry->y, geometry->width, geometry->height} ==
                  coverRect_;
    if (ok) {
        const int count = xcb_query_tree_children_length(tree);
        // query_tree lists the children from bottom to top, so the last one is the topmost.
        ok = count > 0 && xcb_query_tree_children(tree)[count - 1] == cover;
    }
    std::free(attributes);
    std::free(geometry);
    std::free(tree);
    return ok;
}

bool SwitchTimer::isAway(xcb_window_t cover) {
    xcb_connection_t* c = x11_.connection();
    auto* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, cover), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    // A failed attributes reply counts as not shown.
    return !shown && x11_.active() == other_;
}

bool SwitchTimer::awaitEvents(const std::function<void(const xcb_generic_event_t&)>& see,
                              const std::function<bool()>& holds) {
    xcb_connection_t* c = x11_.connection();
    const auto deadline = Clock::now() + std::chrono::milliseconds(testkit::qtPatienceMs);
    // If the state is already reached, it returns without reading any event.
    if (holds())
        return true;
    pollfd readable{xcb_get_file_descriptor(c), POLLIN, 0};
    while (Clock::now() < deadline) {
        while (auto* event = xcb_poll_for_event(c)) {
            see(*event);
            std::free(event);
            if (holds())
                return true;
        }
        // xcb_poll_for_event also returns null on a broken connection; without this check the loop
        // would only spin until the deadline.
        if (xcb_connection_has_error(c))
            throw std::runtime_error("the connection to the X server broke");
        // The patience is looked at again now and then; events end the wait at once.
        ::poll(&readable, 1, 100);
    }
    return false;
}

void SwitchTimer::dropPendingEvents() {
    // This drops only what has already arrived or can be read now.
    while (auto* event = xcb_poll_for_event(x11_.connection()))
        std::free(event);
}

}  // namespace quorvel::bench
