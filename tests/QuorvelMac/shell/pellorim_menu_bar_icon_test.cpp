/*
 * Checks how the menu bar icon picks its state and how it draws it. A table of setup statuses and
 * open allow windows is run through the static state function. The images of the three states are
 * then probed pixel by pixel for their size, the ink inside the circle, the clear gaps at the
 * sides and mirror symmetry at several device pixel ratios.
 */
#include "QuorvelMac/shell/pellorim_menu_bar_icon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace quorvel {
namespace {

using State = PellorimMenuBarIcon::State;

TEST(PellorimMenuBarIconTest, StateTable) {
    const MacSetupStatus complete{true, true, true, false};
    const std::map<std::string, Date> none;
    // "none" and "open" differ only in whether the map holds an entry.
    const std::map<std::string, Date> open{{"mac-app:x", Date{100}}};
    struct Case {
        const char* name;
        MacSetupStatus setup;
        std::map<std::string, Date> windows;
        State expected;
    };
    const std::vector<Case> cases = {
        {"complete, browser never connected, nothing open", complete, none, State::normal},
        {"complete with an allow window", complete, open, State::allowing},
        {"permission missing and an allow window: setup wins",
         {false, true, true, true},
         open,
         State::attention},
        {"not paired", {true, false, true, true}, none, State::attention},
        {"applications not chosen", {true, true, false, true}, none, State::attention},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PellorimMenuBarIcon::state(c.setup, c.windows), c.expected) << c.name;
}

// Counts the inked pixels inside the circle, where the three forms differ.
int inkInside(const QImage& image) {
    int count = 0;
    // Only the square from 6 to 11 at a ratio of 1 is sampled, so the count is at most 36. An
    // alpha above 64 of 255 counts as ink, so faint antialiasing passes as blank.
    for (int y = 6; y < 12; ++y) {
        for (int x = 6; x < 12; ++x)
            count += qAlpha(image.pixel(x, y)) > 64;
    }
    return count;
}

TEST(PellorimMenuBarIconTest, DrawsTheFormOfEachState) {
    const QImage normal = PellorimMenuBarIcon::image(State::normal);
    const QImage attention = PellorimMenuBarIcon::image(State::attention);
    const QImage allowing = PellorimMenuBarIcon::image(State::allowing);
    EXPECT_EQ(normal.size(), QSize(18, 18));
    // A ratio of 2.0 doubles the 18-pixel side to 36.
    EXPECT_EQ(PellorimMenuBarIcon::image(State::normal, 2.0).size(), QSize(36, 36));
    EXPECT_EQ(inkInside(normal), 0) << "only the broken circle";
    EXPECT_GT(inkInside(attention), 0);
    EXPECT_GT(inkInside(allowing), 0);
    EXPECT_NE(attention, allowing);
    // The gaps of the circle on the left and right stay clear.
    EXPECT_LT(qAlpha(normal.pixel(2, 9)), 64);
    EXPECT_LT(qAlpha(normal.pixel(15, 9)), 64);
    EXPECT_GT(qAlpha(normal.pixel(9, 2)), 64) << "the upper arc";
}

// The glyph is as symmetric as its drawing, left to right and top to bottom, at any ratio: none
// of it is cut off, under 18 pixels (a small tray) as above.
TEST(PellorimMenuBarIconTest, DrawsTheWholeGlyphAtAnyRatio) {
    // Ratios below 1 stand for small trays: 14/18 gives qRound(14) = 14 pixels wide, and 22/18
    // gives 22.
    for (const qreal ratio : {14 / 18.0, 16 / 18.0, 1.0, 22 / 18.0, 1.5, 2.0}) {
        const QImage drawn = PellorimMenuBarIcon::image(State::normal, ratio);
        ASSERT_EQ(drawn.width(), qRound(18 * ratio)) << ratio;
        // Each pixel is compared with the same spot in the left-right flip and the top-bottom
        // flip, and the largest alpha difference anywhere is kept.
        const QImage across = drawn.mirrored(true, false);
        const QImage down = drawn.mirrored(false, true);
        int unlike = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const int alpha = qAlpha(drawn.pixel(x, y));
                unlike = std::max({unlike, std::abs(alpha - qAlpha(across.pixel(x, y))),
                                   std::abs(alpha - qAlpha(down.pixel(x, y)))});
            }
        }
        // Up to 16 of 255 allows for antialiasing that is not exactly symmetric; a part cut off at
        // one edge would leave its mirror unmatched.
        EXPECT_LE(unlike, 16) << "at a ratio of " << ratio;
    }
}

}  // namespace
}  // namespace quorvel
