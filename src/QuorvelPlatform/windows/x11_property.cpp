/*
 * Reads the values of a 32-bit window property into a vector, empty when no usable reply arrives.
 */
#include "QuorvelPlatform/windows/x11_property.hpp"

#include "QuorvelPlatform/windows/x11_reply.hpp"

namespace quorvel::windows {

std::vector<std::uint32_t> cardinalProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    auto reply = owned(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes give 3 values.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

}  // namespace quorvel::windows
