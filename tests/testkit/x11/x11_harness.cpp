/*
 * Drives and inspects an X display for the tests over one xcb connection. TestWindow runs a
 * separate window program that prints its window ids and then reports key presses and drawn frames
 * line by line. X11Harness both plays the window manager's side, writing root and window
 * properties, and acts as a pager, sending EWMH client messages to the root. Each mutating call
 * ends in a round trip, so the next query sees its effect. WindowManagerSession and TrayerPanel
 * start real programs and return an object only once the program is shown to be serving.
 */
#include "testkit/x11/x11_harness.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "QuorvelPlatform/windows/x11_atom.hpp"

#ifndef QUORVEL_X11_WINDOW
#error "QUORVEL_X11_WINDOW must name the test window program"
#endif

namespace quorvel::testkit {

// Each rect adds four numbers to the arguments, after the instance and class names, so two rects
// give eight numbers following those names.
TestWindow::TestWindow(const std::string& instance, const std::string& cls,
                       std::vector<PixelRect> rects, TestWindowOptions options) {
    QStringList arguments;
    if (!options.netWmPid)
        arguments << "--no-net-wm-pid";
    if (options.redrawing)
        arguments << "--redraw";
    arguments << QString::fromStdString(instance) << QString::fromStdString(cls);
    for (const auto& rect : rects) {
        arguments << QString::number(rect.x) << QString::number(rect.y)
                  << QString::number(rect.width) << QString::number(rect.height);
    }
    process_.start(QUORVEL_X11_WINDOW, arguments);
    // The program's first line lists its window ids separated by spaces, in the order given by the
    // rects.
    if (!process_.waitForStarted(qtPatienceMs) || !waitForLine(process_)) {
        throw std::runtime_error("the test window did not start");
    }
    for (const auto& id : QString::fromUtf8(process_.readLine().trimmed()).split(' ')) {
        ids_.push_back(static_cast<xcb_window_t>(id.toULong()));
    }
}

// Closing the program's input comes first; a program still running after 5 s is killed and reaped.
TestWindow::~TestWindow() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

int TestWindow::keyPresses() {
    readReports();
    return keys_;
}

long TestWindow::framesDrawn() {
    readReports();
    return frames_;
}

// Reads only lines already complete, without waiting: waitForReadyRead(0) just collects bytes
// already at hand, and a partial line is left in the buffer for the next call. "frames N" sets the
// count rather than adding, so the newest report wins.
void TestWindow::readReports() {
    while (process_.canReadLine() || process_.waitForReadyRead(0)) {
        if (!process_.canReadLine())
            break;
        const QByteArray line = process_.readLine().trimmed();
        if (line == "key")
            ++keys_;
        else if (line.startsWith("frames "))
            frames_ = line.mid(7).toLong();
    }
}

// Uses the screen of DISPLAY's default root; every root-relative call below refers to this root.
X11Harness::X11Harness() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_))
        throw std::runtime_error("no X display");
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
}

X11Harness::~X11Harness() {
    xcb_disconnect(c_);
}

// A flush only sends the requests; the server may still serve another client's query first.
// A round trip returns once everything sent before it has been carried out.
void X11Harness::sync() {
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

xcb_atom_t X11Harness::atom(const char* name) {
    return windows::internAtom(c_, name);
}

// Writes the active window on the root as a window manager would, replacing any earlier value.
void X11Harness::setActive(xcb_window_t window) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_ACTIVE_WINDOW"),
                        XCB_ATOM_WINDOW, 32, 1, &window);
    sync();
}

// The values fill data32 in order and the rest stay zero; with an empty list all five are zero.
void X11Harness::toWindowManager(xcb_window_t window, xcb_atom_t type,
                                 std::initializer_list<std::uint32_t> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::size_t i = 0;
    for (const std::uint32_t value : data)
        event.data.data32[i++] = value;
    // Sent to the root for the redirecting client: the window manager alone receives it.
    xcb_send_event(c_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    sync();
}

// The first value is gravity 1 with bits 8 and 9 set for x and y and source 2 at bit 12: 1 + 256 +
// 512 + 8192 = 8961.
void X11Harness::requestFrameMove(xcb_window_t window, int x, int y) {
    // x and y given, north-west gravity (the frame's corner), from a pager or task bar.
    toWindowManager(window, atom("_NET_MOVERESIZE_WINDOW"),
                    {XCB_GRAVITY_NORTH_WEST | (1U << 8) | (1U << 9) | (2U << 12),
                     static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
}

void X11Harness::requestActivation(xcb_window_t window) {
    // Source: a pager or task bar.
    toWindowManager(window, atom("_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME});
}

// Gives XCB_WINDOW_NONE when the property is absent, of another type, or not exactly one 32-bit
// item (4 bytes).
xcb_window_t X11Harness::active() {
    auto cookie = xcb_get_property(c_, 0, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
    auto* reply = xcb_get_property_reply(c_, cookie, nullptr);
    xcb_window_t window = XCB_WINDOW_NONE;
    if (reply && xcb_get_property_value_length(reply) == 4) {
        window = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return window;
}

// Written in the EWMH order left, right, top, bottom, which frameExtentsRect reads back in the
// same order.
void X11Harness::setFrameExtents(xcb_window_t window, std::uint32_t left, std::uint32_t right,
                                 std::uint32_t top, std::uint32_t bottom) {
    const std::uint32_t values[] = {left, right, top, bottom};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_NET_FRAME_EXTENTS"),
                        XCB_ATOM_CARDINAL, 32, 4, values);
    sync();
}

// Replaces the whole state list: hidden writes the single hidden atom, not hidden writes an empty
// list, so any other state present is dropped either way.
void X11Harness::setHidden(xcb_window_t window, bool hidden) {
    const xcb_atom_t state = atom("_NET_WM_STATE_HIDDEN");
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        hidden ? 1 : 0, &state);
    sync();
}

// Replaces _NET_SUPPORTED with this one atom, so a client checking it sees support for
// _NET_ACTIVE_WINDOW only.
void X11Harness::setSupportsActiveWindow() {
    const xcb_atom_t supported = atom("_NET_ACTIVE_WINDOW");
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                        1, &supported);
    sync();
}

// Sends a plain ConfigureWindow for position and size together; the rect's ints are cast to 32-bit
// values as the request needs.
void X11Harness::moveResize(xcb_window_t window, PixelRect rect) {
    const std::uint32_t values[] = {std::uint32_t(rect.x), std::uint32_t(rect.y),
                                    std::uint32_t(rect.width), std::uint32_t(rect.height)};
    xcb_configure_window(c_, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    sync();
}

void X11Harness::map(xcb_window_t window, bool mapped) {
    if (mapped)
        xcb_map_window(c_, window);
    else
        xcb_unmap_window(c_, window);
    sync();
}

void X11Harness::raise(xcb_window_t window) {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    sync();
}

void X11Harness::destroy(xcb_window_t window) {
    xcb_destroy_window(c_, window);
    sync();
}

// Empty when the query fails, for instance for a window that no longer exists.
std::vector<xcb_window_t> X11Harness::children(xcb_window_t window) {
    std::vector<xcb_window_t> result;
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
    if (tree) {
        const xcb_window_t* first = xcb_query_tree_children(tree);
        result.assign(first, first + xcb_query_tree_children_length(tree));
    }
    std::free(tree);
    return result;
}

// Only direct children of the root that are viewable, in the order the tree query gives (bottom of
// the stack first); attributes and geometry cost two round trips per child.
std::vector<X11Harness::TopLevel> X11Harness::mappedTopLevels() {
    std::vector<TopLevel> result;
    for (const xcb_window_t child : children(root_)) {
        auto* attributes =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, child), nullptr);
        auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, child), nullptr);
        if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            result.push_back({child,
                              {geometry->x, geometry->y, geometry->width, geometry->height},
                              attributes->override_redirect != 0});
        }
        std::free(attributes);
        std::free(geometry);
    }
    return result;
}

// The first match in stacking order wins; only mapped top-level windows are searched, so a title
// set on a window reparented into a frame is not found here.
std::optional<X11Harness::TopLevel> X11Harness::windowTitled(const std::string& title) {
    for (const TopLevel& top : mappedTopLevels()) {
        if (this->title(top.window) == title)
            return top;
    }
    return std::nullopt;
}

// Reads up to 256 32-bit units (1024 bytes) of the UTF8_STRING title; an absent title or a failed
// reply gives an empty string.
std::string X11Harness::title(xcb_window_t window) {
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256),
        nullptr);
    std::string text;
    if (reply)
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    xcb_get_property_value_length(reply));
    std::free(reply);
    return text;
}

// 0 when _NET_WM_PID is absent or not a single cardinal.
pid_t X11Harness::processOf(xcb_window_t window) {
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = 0;
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = static_cast<pid_t>(*static_cast<std::uint32_t*>(xcb_get_property_value(reply)));
    std::free(reply);
    return pid;
}

// Sent to the window itself with an empty event mask, so the event reaches the client that created
// the window rather than the window manager.
void X11Harness::askToClose(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    sync();
}

// Also returns XCB_WINDOW_NONE when the reply fails, so none and failure look alike to callers.
xcb_window_t X11Harness::focus() {
    auto* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    const xcb_window_t window = reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    return window;
}

// The four cardinals are packed as x = left, y = right, width = top, height = bottom; 16 bytes
// means all four are present.
std::optional<PixelRect> X11Harness::frameExtentsRect(xcb_window_t window) {
    auto cookie =
        xcb_get_property(c_, 0, window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4);
    auto* reply = xcb_get_property_reply(c_, cookie, nullptr);
    std::optional<PixelRect> extents;
    if (reply && xcb_get_property_value_length(reply) == 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        extents = PixelRect{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    }
    std::free(reply);
    return extents;
}

// Managed here means extents set, the window reparented away from the root, and the window itself
// viewable.
bool X11Harness::managedAndShown(xcb_window_t window) {
    if (!frameExtentsRect(window))
        return false;
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
    const bool framed = tree && tree->parent != root_;
    std::free(tree);
    return framed && viewable(window);
}

// The values are action (1 add, 0 remove), the fullscreen atom, no second property, and source 1.
void X11Harness::requestFullscreen(xcb_window_t window, bool fullscreen) {
    // Add or remove the state; source: an application.
    toWindowManager(window, atom("_NET_WM_STATE"),
                    {fullscreen ? 1U : 0U, atom("_NET_WM_STATE_FULLSCREEN"), 0, 1});
}

// WM_CHANGE_STATE with 3, the iconic state, asks the window manager to minimise the window.
void X11Harness::requestIconify(xcb_window_t window) {
    constexpr std::uint32_t iconicState = 3;
    toWindowManager(window, atom("WM_CHANGE_STATE"), {iconicState});
}

// Reads up to 64 atoms; the byte length over 4 gives the number of atoms actually returned.
bool X11Harness::hiddenState(xcb_window_t window) {
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr);
    bool hidden = false;
    if (reply) {
        const auto* states = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const xcb_atom_t wanted = atom("_NET_WM_STATE_HIDDEN");
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            hidden = hidden || states[i] == wanted;
    }
    std::free(reply);
    return hidden;
}

bool X11Harness::viewable(xcb_window_t window) {
    auto* attributes =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

// The message targets the root itself, since the current desktop belongs to the screen, not to a
// window.
void X11Harness::requestDesktop(std::uint32_t desktop) {
    toWindowManager(root_, atom("_NET_CURRENT_DESKTOP"), {desktop, XCB_CURRENT_TIME});
}

// An optional value: empty when the property is missing, of another type, or not a single 32-bit
// cardinal.
std::optional<std::uint32_t> X11Harness::cardinal(xcb_window_t window, const char* property) {
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom(property), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> value;
    if (reply && xcb_get_property_value_length(reply) == 4)
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

std::optional<std::uint32_t> X11Harness::currentDesktop() {
    return cardinal(root_, "_NET_CURRENT_DESKTOP");
}

std::optional<std::uint32_t> X11Harness::desktopCount() {
    return cardinal(root_, "_NET_NUMBER_OF_DESKTOPS");
}

std::optional<std::uint32_t> X11Harness::desktopOf(xcb_window_t window) {
    return cardinal(window, "_NET_WM_DESKTOP");
}

void X11Harness::requestDesktopOf(xcb_window_t window, std::uint32_t desktop) {
    // Source: a pager or task bar.
    toWindowManager(window, atom("_NET_WM_DESKTOP"), {desktop, 2});
}

// Reads at most 1024 windows from the root's client list; a failed reply gives an empty list.
std::vector<xcb_window_t> X11Harness::managedClients() {
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024),
        nullptr);
    std::vector<xcb_window_t> clients;
    if (reply) {
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        clients.assign(windows, windows + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return clients;
}

// Walks the window tree depth first with a stack, collecting viewable windows of the process that
// the window manager does not list as clients. Children of a found window are still searched. Each
// window visited costs several round trips, so a deep tree is slow.
std::vector<xcb_window_t> X11Harness::embeddedWindowsOf(pid_t pid) {
    const std::vector<xcb_window_t> clients = managedClients();
    // A top-level window is held by nobody: the search begins below them.
    std::vector<xcb_window_t> pending;
    for (const xcb_window_t top : children(root_)) {
        const auto below = children(top);
        pending.insert(pending.end(), below.begin(), below.end());
    }
    std::vector<xcb_window_t> found;
    while (!pending.empty()) {
        const xcb_window_t window = pending.back();
        pending.pop_back();
        const bool managed = std::find(clients.begin(), clients.end(), window) != clients.end();
        if (!managed && processOf(window) == pid && viewable(window))
            found.push_back(window);
        const auto below = children(window);
        pending.insert(pending.end(), below.begin(), below.end());
    }
    return found;
}

// The position is the window's origin translated to root coordinates and the size is taken from
// its geometry. Both replies must arrive, or no value is returned.
std::optional<PixelRect> X11Harness::rootRect(xcb_window_t window) {
    auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    auto* where = xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr);
    std::optional<PixelRect> rect;
    if (geometry && where)
        rect = PixelRect{where->dst_x, where->dst_y, geometry->width, geometry->height};
    std::free(geometry);
    std::free(where);
    return rect;
}

// With rect {100, 50, 400, 300} and extents left 5, right 5, top 20, bottom 5, the result is {95,
// 50, 410, 305}.
std::optional<PixelRect> X11Harness::coverRect(xcb_window_t client) {
    const auto extents = frameExtentsRect(client);  // left, right, top, bottom
    const auto rect = rootRect(client);
    if (!extents || !rect)
        return std::nullopt;
    return PixelRect{rect->x - extents->x, rect->y, rect->width + extents->x + extents->y,
                     rect->height + extents->height};
}

xcb_window_t X11Harness::selectionOwner(const char* selection) {
    auto* reply =
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom(selection)), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    return owner;
}

// Requests all planes in Z format; with a 10 x 2 rect the image must hold 80 bytes, or the result
// is empty. The mask keeps the low 24 bits of each pixel.
std::vector<std::uint32_t> X11Harness::pixels(xcb_window_t drawable, PixelRect rect) {
    auto* image = xcb_get_image_reply(
        c_,
        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(rect.x),
                      static_cast<std::int16_t>(rect.y), static_cast<std::uint16_t>(rect.width),
                      static_cast<std::uint16_t>(rect.height), ~0U),
        nullptr);
    std::vector<std::uint32_t> result;
    // A 24-bit deep screen gives 32 bits a pixel, rows without padding beyond them.
    const auto count = static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
    if (image && image->depth >= 24 &&
        static_cast<std::size_t>(xcb_get_image_data_length(image)) == count * 4) {
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
        result.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            result.push_back(data[i] & 0xffffffU);
    }
    std::free(image);
    return result;
}

bool X11Harness::windowManagerRoundTrip() {
    return windowManagerAnswers(false);
}

// The window manager answers _NET_REQUEST_FRAME_EXTENTS by setting _NET_FRAME_EXTENTS on the
// asking window. Polling stops when that property appears or runLoopUntil gives up, and the window
// is destroyed either way.
bool X11Harness::windowManagerAnswers(bool wakeWhileWaiting) {
    // An unmapped window of the test's own asks, so that nothing on the screen changes.
    const xcb_window_t asking = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, asking, root_, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    toWindowManager(asking, atom("_NET_REQUEST_FRAME_EXTENTS"), {});
    const xcb_atom_t wake = atom("QUORVEL_WAKE_WINDOW_MANAGER");
    const bool answered = runLoopUntil([&] {
        if (frameExtentsRect(asking).has_value())
            return true;
        // Sends an extra message on every poll that fails, giving a window manager that only reads
        // its queue on a new event a reason to do so.
        if (wakeWhileWaiting)
            toWindowManager(asking, wake, {});
        return false;
    });
    destroy(asking);
    return answered;
}

namespace {

// Asks with SIGTERM first and kills only after 5 s without an exit; each wait is bounded, so a
// test's teardown cannot hang here.
void endProcess(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace

// Returns nullptr without starting anything when the program is not on PATH. It allows 60 s for
// the start, since a loaded machine can be slow.
std::unique_ptr<WindowManagerSession> WindowManagerSession::start(X11Harness& x11,
                                                                  const QString& program,
                                                                  const QStringList& arguments) {
    if (QStandardPaths::findExecutable(program).isEmpty())
        return nullptr;
    std::unique_ptr<WindowManagerSession> session(new WindowManagerSession);
    session->process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    session->process_.start(program, arguments);
    if (!session->process_.waitForStarted(60000))
        return nullptr;
    const xcb_atom_t check = x11.atom("_NET_SUPPORTING_WM_CHECK");
    // It redirects the root's map requests once its check window is there; a window mapped
    // before that is never managed.
    const bool announced = runLoopUntil([&] {
        auto cookie =
            xcb_get_property(x11.connection(), 0, x11.root(), check, XCB_ATOM_WINDOW, 0, 1);
        auto* reply = xcb_get_property_reply(x11.connection(), cookie, nullptr);
        const bool present = reply && xcb_get_property_value_length(reply) == 4;
        std::free(reply);
        auto* root = xcb_get_window_attributes_reply(
            x11.connection(), xcb_get_window_attributes(x11.connection(), x11.root()), nullptr);
        // The root's all_event_masks covers every client's selection, so this shows that some
        // client holds SubstructureRedirect on the root.
        const bool redirected =
            root && (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
        std::free(root);
        return present && redirected;
    });
    // Ready once it has answered a request, in the loop that handles its events. openbox, while
    // it starts, takes the events that have come so far (a window's map request among them)
    // into a queue of its own, and its loop reads that queue only when a further event comes:
    // until the answer, every poll sends one that means nothing to it.
    const bool ready = announced && x11.windowManagerAnswers(true);
    return ready ? std::move(session) : nullptr;
}

// Started with --sm-disable so that openbox does not connect to a session manager.
std::unique_ptr<WindowManagerSession> WindowManagerSession::openbox(X11Harness& x11) {
    return start(x11, "openbox", {"--sm-disable"});
}

WindowManagerSession::~WindowManagerSession() {
    endProcess(process_);
}

bool TrayerPanel::installed() {
    return !QStandardPaths::findExecutable("trayer").isEmpty();
}

// Unlike TrayerSession::start, this checks PATH first, so a missing trayer gives nullptr without a
// failed start.
std::unique_ptr<TrayerPanel> TrayerPanel::start(X11Harness& x11, const QStringList& arguments) {
    if (!installed())
        return nullptr;
    std::unique_ptr<TrayerPanel> panel(new TrayerPanel);
    panel->process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    panel->process_.start("trayer", arguments);
    if (!panel->process_.waitForStarted(60000))
        return nullptr;
    const bool owned =
        runLoopUntil([&] { return x11.selectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_WINDOW_NONE; });
    return owned ? std::move(panel) : nullptr;
}

// The same dark 200 x 32 bar along the top edge that TrayerSession starts.
std::unique_ptr<TrayerPanel> TrayerPanel::darkTopBar(X11Harness& x11) {
    return start(x11, {"--tint", "0x202020", "--transparent", "true", "--alpha", "0", "--edge",
                       "top", "--align", "left", "--widthtype", "pixel", "--width", "200",
                       "--heighttype", "pixel", "--height", "32"});
}

TrayerPanel::~TrayerPanel() {
    endProcess(process_);
}

}  // namespace quorvel::testkit
