#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>

namespace zarq
{
/** Optional overrides of how the hover pop-up shows a holder's text. */
struct PopUpStyle
{
    std::optional<juce::Font> font;
    std::optional<juce::Colour> textColour;
    std::optional<juce::Justification> justification;
    std::optional<juce::Point<int>> offset;
    std::optional<std::int32_t> delayMs;
    std::optional<juce::Component*> boundingComponent;
    std::optional<bool> followDrag;
};
} // namespace zarq
