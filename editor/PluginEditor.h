#pragma once

#include "zarq/gui/editor/Editor.h"

class KovuAudioProcessor;

/** The plug-in window: the zoomable editor base at the design size of the
    stored layout, opened at the stored zoom. */
class KovuAudioProcessorEditor : public zarq::Editor
{
public:
    explicit KovuAudioProcessorEditor (KovuAudioProcessor& processorToEdit);
    ~KovuAudioProcessorEditor() override;

    void editorResized() override;

    /** The zoom factor for a stored "SCALE" percentage. */
    static float scaleFactorForStoredZoom (double storedPercentage);

    static constexpr int designWidth = 1400;
    static constexpr int designHeight = 900;
    static constexpr int overviewDesignWidth = 1450;
    static constexpr int overviewDesignHeight = 1000;
    static constexpr double defaultStoredZoom = 100.0;

private:
    KovuAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovuAudioProcessorEditor)
};
