#pragma once

#include "zarq/rendering/PopUpStyle.h"

#include <functional>

namespace zarq
{
class PopUpDisplay;

/** The passive record that tells the hover pop-up what to show for a
    component. A holder takes part only while popUpEnabled is set. */
class PopUpDisplayHolder
{
public:
    PopUpDisplayHolder() = default;
    virtual ~PopUpDisplayHolder() = default;

    /** The editor's pop-up, set when the editor wires it; not owned. */
    PopUpDisplay* popUpDisplay = nullptr;
    juce::String popUpText;
    bool popUpEnabled = false;
    std::function<void (juce::Graphics&, juce::Rectangle<int>)> popUpBackground;
    PopUpStyle popUpStyle;

private:
    JUCE_DECLARE_NON_COPYABLE (PopUpDisplayHolder)
};
} // namespace zarq
