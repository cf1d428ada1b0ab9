/*
 * A TextLabel in the theme's title3 font at DemiBold weight, with a top margin of 12 pixels to set
 * it apart from what precedes it.
 */
#include "QuorvelMac/ui/kit/card_section_heading.hpp"

#include "QuorvelMac/ui/kit/theme.hpp"

namespace quorvel::ui {

CardSectionHeading::CardSectionHeading(const QString& text, QWidget* parent)
    : TextLabel(text, parent) {
    setFont(theme::font(theme::TextStyle::title3, QFont::DemiBold));
    setContentsMargins(0, 12, 0, 0);
}

}  // namespace quorvel::ui
