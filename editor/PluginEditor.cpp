#include "editor/PluginEditor.h"

#include "processor/KovuIdentifiers.h"
#include "processor/PluginProcessor.h"

namespace
{
// The zoom menu's offset between the stored percentage and the zoom factor.
constexpr float zoomOffset = -25.0f;

double readStoredZoom (KovuAudioProcessor& processor)
{
    if (auto* userSettings = processor.settings.getUserSettings())
        return userSettings->getDoubleValue ("SCALE", KovuAudioProcessorEditor::defaultStoredZoom);

    return KovuAudioProcessorEditor::defaultStoredZoom;
}
} // namespace

KovuAudioProcessorEditor::KovuAudioProcessorEditor (KovuAudioProcessor& processorToEdit)
    : zarq::Editor (processorToEdit),
      audioProcessor (processorToEdit)
{
    const auto overview = (bool) audioProcessor.pluginState.getProperty (overviewIdt, false);

    attachOpenGLContext();
    resizeMasterRenderer (overview ? overviewDesignWidth : designWidth,
                          overview ? overviewDesignHeight : designHeight,
                          true);
    setScaleFactorAsyncInternal (scaleFactorForStoredZoom (readStoredZoom (audioProcessor)));
    finishConstruction();
}

KovuAudioProcessorEditor::~KovuAudioProcessorEditor()
{
    shutDownEditor();
}

void KovuAudioProcessorEditor::editorResized()
{
}

float KovuAudioProcessorEditor::scaleFactorForStoredZoom (double storedPercentage)
{
    return ((float) storedPercentage + zoomOffset) * 0.01f;
}

// The processor's editor is built here, above the processor, so that the
// processor's own sources never include the editor.
juce::AudioProcessorEditor* KovuAudioProcessor::createEditor() { return new KovuAudioProcessorEditor (*this); }
