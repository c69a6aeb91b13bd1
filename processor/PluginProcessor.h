#pragma once

#include <atomic>
#include <thread>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "analyser/SpectrumAnalyzer.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginWithDebugger.h"
#include "processor/ProcessingStatus.h"
#include "processor/ZARQApplicationProperties.h"
#include "zarq/dsp/DrumFilter.h"
#include "zarq/dsp/GainProcessor.h"
#include "zarq/dsp/MultiStateFilter.h"
#include "zarq/core/APVTSCallback.h"
#include "zarq/core/ValueTreeCallback.h"

/** The plug-in's audio processor. Its members are public: the editor, the
    toolbar and the initialisation code use them directly. */
class KovuAudioProcessor : public juce::AudioProcessor,
                           public zarq::PluginWithDebugger
{
public:
    KovuAudioProcessor();
    ~KovuAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static constexpr int bandsPerGroup = ParameterIDs::bandsPerGroup;
    juce::AudioProcessorValueTreeState parameterState;
    juce::ValueTree pluginState;
    juce::dsp::ProcessSpec processSpec;
    zarq::ZARQApplicationProperties settings;
    juce::AudioBuffer<float> scratchBuffer;
    zarq::GainProcessor<float, true> inputGainStage;
    zarq::GainProcessor<float, true> outputGainStage;
    SpectrumAnalyzer inputAnalyzer;
    SpectrumAnalyzer outputAnalyzer;
    juce::OwnedArray<DrumFilter<false>> bands;
    juce::OwnedArray<juce::Identifier> bandTreeTypes;
    zarq::ProcessingStatus processingStatus;
    juce::OwnedArray<zarq::MultiStateFilter<true>> cutFilters;
    juce::OwnedArray<zarq::APVTSCallback> parameterCallbacks;
    juce::OwnedArray<zarq::ValueTreeCallbackUtility::ValueTreeCallbackBase> treeCallbacks;

private:
    static BusesProperties makeBuses();
    void init();
    void addBand (int bandIndex, juce::ValueTree subFilters);
    void addBandTreeChild (int bandIndex, DrumFilter<false>& band, juce::ValueTree subFilters);
    void setFundamental (float hertz);
    void setMasterTransposition (float semitones);
    void setSoloBand (int soloBand);
    void setProcessingStatus (bool hostIsProcessing);
    void addCutFilter (const juce::String& cutoffID, const juce::String& slopeID, zarq::MSFilterType design);
    void addParameterCallback (const juce::String& parameterID,
                               std::function<void (float)> immediate,
                               std::function<void (float)> deferred = nullptr);
    template <typename T>
    void addTreeCallback (juce::ValueTree tree, const juce::Identifier& property, std::function<void (T)> function, bool callNow)
    {
        treeCallbacks.add (new zarq::ValueTreeCallback<T> (tree, property, std::move (function), callNow));
    }
    void upgradeLegacyState (juce::XmlElement& root);
    /** Replaces the parameter state with the usable values of a restored parameter tree. */
    void restoreParameterTree (const juce::ValueTree& restoredTree);
    /** The thread of the latest audio callback, unless that is the message thread (some hosts render offline there). */
    bool isOnAudioThread() const noexcept
    {
        return std::this_thread::get_id() == audioThread.load (std::memory_order_relaxed)
               && ! juce::MessageManager::existsAndIsCurrentThread();
    }

    void writeMasterTransposition (float semitones);

    /** The thread of the latest audio callback: host automation arrives on it. */
    std::atomic<std::thread::id> audioThread {};

    /** A master transposition set on the audio thread waits for the tick to reach the band trees. */
    std::atomic<bool> masterTranspositionPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovuAudioProcessor)
};
