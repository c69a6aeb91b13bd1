#pragma once

#include "zarq/rendering/PopUpDisplayHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace zarq
{
/** The editor's text label: a framework label with an optional background
    image behind its text and an in-place editor placed near its middle. It is
    added as an ordinary child, not as a sub-renderer. */
struct LabelCached : public juce::Label,
                     public PopUpDisplayHolder
{
    template <typename... Args>
    explicit LabelCached (Args&&... args)
        : juce::Label (std::forward<Args> (args)...)
    {
        initialise();
    }

    ~LabelCached() override;

    void paint (juce::Graphics& g) override;

    /** Holds the background image and its placement; never shown itself. */
    juce::ImageComponent backgroundImage;

private:
    void initialise();
    void placeEditor();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelCached)
};
} // namespace zarq
