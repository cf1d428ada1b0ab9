#include "QuorvelPlatform/windows/frame_inside_area.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "QuorvelPlatform/windows/x11_property.hpp"
#include "QuorvelPlatform/windows/x11_reply.hpp"
#include "QuorvelPlatform/windows/x11_window_info.hpp"

namespace quorvel::windows {
namespace {

// The shift along one axis: the least that brings [start, start + length) inside
// [areaStart, areaStart + areaLength), the start first when both cannot be.
int shiftAlong(int start, int length, int areaStart, int areaLength) {
    const int beyondEnd = (start + length) - (areaStart + areaLength);
    const int shifted = beyondEnd > 0 ? start - beyondEnd : start;
    return std::max(shifted, areaStart) - start;
}

std::optional<xcb_window_t> rootOf(xcb_connection_t* c, xcb_window_t window) {
    auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree)
        return std::nullopt;
    return tree->root;
}

// Whether the window asked for static gravity in WM_NORMAL_HINTS: a position it asks for is
// then its own, else (north-west, the default, and Qt's other choice) its frame's corner.
bool hasStaticGravity(xcb_connection_t* c, xcb_window_t window) {
    constexpr std::uint32_t winGravityGiven = 1U << 9;
    constexpr std::size_t gravitySlot = 17;
    const auto hints = cardinalProperty(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18));
    return hints.size() > gravitySlot && (hints[0] & winGravityGiven) &&
           hints[gravitySlot] == XCB_GRAVITY_STATIC;
}

}  // namespace

PixelShift shiftInto(const PixelGeometry& frame, const PixelGeometry& area) {
    return {shiftAlong(frame.x, frame.width, area.x, area.width),
            shiftAlong(frame.y, frame.height, area.y, area.height)};
}

bool moveFrameInside(xcb_connection_t* c, xcb_window_t window, const PixelGeometry& area) {
    if (!c || window == XCB_WINDOW_NONE)
        return false;
    const auto root = rootOf(c, window);
    const auto info = root ? queryWindowInfo(c, *root, X11Atoms::intern(c), window) : std::nullopt;
    if (!info)
        return false;
    const PixelGeometry frame = pixelGeometry(frameRect(*info));
    const PixelShift shift = shiftInto(frame, area);
    if (shift == PixelShift{})
        return false;
    const PixelGeometry outer = pixelGeometry(info->outerRect);
    const PixelGeometry& from = hasStaticGravity(c, window) ? outer : frame;
    // X takes signed positions in the same 32-bit slots as the unsigned values.
    const std::uint32_t position[] = {static_cast<std::uint32_t>(from.x + shift.dx),
                                      static_cast<std::uint32_t>(from.y + shift.dy)};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
    xcb_flush(c);
    return true;
}

}  // namespace quorvel::windows
