#pragma once

#include "zarq/rendering/CachedImageComponent.h"
#include "zarq/widgets/LabelCached.h"

#include <functional>

namespace zarq
{
/** The hover value pop-up: a small box with a cached label that shows the
    text of the holder it is bound to. */
class PopUpDisplay : public CachedImageComponent<juce::Component, false, int>
{
public:
    using Background = std::function<void (juce::Graphics&, juce::Rectangle<int>)>;

    PopUpDisplay();
    ~PopUpDisplay() override;

    void visibilityChanged() override;
    void cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area) override;
    void cachedResized() override;

    /** Shows text, sized to it plus 8 pixels each way; an empty text hides
        the box. */
    void updateText (const juce::String& text);

    /** Binds the box to holder; null unbinds it, empties and hides it. */
    void setCurrentPopUpDisplay (PopUpDisplayHolder* holder);

    LabelCached popUpLabel { "PopUpDisplayLabel", juce::String() };
    PopUpDisplayHolder* currentHolder = nullptr;
    const Background defaultBg;
    Background background;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopUpDisplay)
};
} // namespace zarq
