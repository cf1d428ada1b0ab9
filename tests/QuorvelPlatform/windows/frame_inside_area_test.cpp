/*
 * Checks shiftInto against a table of frames and one work area, comparing each result with the
 * expected shift that brings the frame inside the area. For example, "past the bottom" ends at
 * 650+363=1013, while the area ends at 30+960=990, which gives a shift of -23. A frame taller than
 * 960 gets its top set to 30: from 200 that is -170.
 */
#include "QuorvelPlatform/windows/frame_inside_area.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel::windows {
namespace {

struct ShiftCase {
    const char* name;
    PixelGeometry frame;
    PixelShift expected;
};

// A work area of 1920x960 that starts below a panel 30 high.
TEST(FrameInsideAreaTest, ShiftTable) {
    const PixelGeometry area{0, 30, 1920, 960};
    const std::vector<ShiftCase> cases = {
        {"inside", {100, 100, 522, 363}, {0, 0}},
        {"touching every edge", {0, 30, 1920, 960}, {0, 0}},
        {"past the bottom", {208, 650, 522, 363}, {0, -23}},
        {"past the right and the bottom", {1500, 700, 522, 363}, {-102, -73}},
        {"above the area, under the panel", {208, 10, 522, 363}, {0, 20}},
        {"left of the screen", {-40, 100, 522, 363}, {40, 0}},
        {"taller than the area: its top at the area's", {0, 200, 800, 1000}, {0, -170}},
        {"taller and above: its top at the area's", {0, -50, 800, 1000}, {0, 80}},
        {"wider than the area: its left at the area's", {-300, 100, 2000, 300}, {300, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shiftInto(c.frame, area), c.expected) << c.name;
}

}  // namespace
}  // namespace quorvel::windows
