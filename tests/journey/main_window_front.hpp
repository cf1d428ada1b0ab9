#pragma once

// Whether a running QuorvelMac takes one of its own windows for the active one. The program shows
// its main window at start and asks for it to come to the front once the window is mapped; on a
// loaded machine that request can reach the window manager well after the manager gave the new
// window the focus, and then takes away an activation asked for in between. The program takes in
// its window's activation only after it has mapped the window, so once it has, its request is
// out: a round trip to the window manager after that has the request handled.
#include "desktop/accessibility_tree.hpp"

namespace quorvel::journeytest {

inline bool takesItsWindowForActive(testing::AccessibilityTree& tree,
                                    const testing::AccessibilityTree::Node& application) {
    for (const auto& window : tree.children(application)) {
        if (tree.isActive(window))
            return true;
    }
    return false;
}

}  // namespace quorvel::journeytest
