#pragma once

#include "zarq/toolbar/PluginMainToolbar.h"

/** The product's toolbar: the library toolbar with Kalvo's layout. Left to
    right: the zoom button, the preset name over the browser button, Save,
    Save As, Load and Settings, each caption over its image button. */
class KalvoToolbar : public zarq::PluginMainToolbar
{
public:
    KalvoToolbar (juce::AudioProcessorValueTreeState& parameterState,
                  zarq::ZARQApplicationProperties& properties,
                  const juce::String& productName);
    ~KalvoToolbar() override;

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KalvoToolbar)
};
