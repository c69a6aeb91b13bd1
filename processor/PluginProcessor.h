#pragma once

#include <array>
#include <atomic>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "analyser/SpectrumAnalyzer.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginWithDebugger.h"
#include "processor/ProcessingStatus.h"
#include "zarq/core/APVTSCallback.h"
#include "zarq/core/AbortableMessageLock.h"
#include "zarq/core/TimerAction.h"
#include "zarq/core/ValueTreeCallback.h"
#include "zarq/core/ZARQApplicationProperties.h"
#include "zarq/dsp/DrumTuning.h"
#include "zarq/dsp/DynamicFilter.h"
#include "zarq/dsp/GainProcessor.h"
#include "zarq/dsp/MultiStateFilter.h"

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

    /** The tick (message thread, 60 Hz): the filters while no block may have
        started (see zarq::ProcessingStatus::writeFromTick), and the children;
        while another thread holds the trees, they wait for the next tick. */
    void tick();

private:
    // Holds the message thread while the members are destroyed (see the
    // destructor). Declared first, so destroyed last.
    struct DestructionGuard
    {
        zarq::AbortableMessageLock lock;
        std::optional<zarq::AbortableMessageLock::ScopedTryLock> hold;
    };
    DestructionGuard destructionGuard;

public:
    juce::AudioProcessorValueTreeState parameterState;
    juce::ValueTree pluginState;
    juce::dsp::ProcessSpec processSpec;
    zarq::ZARQApplicationProperties settings;
    juce::AudioBuffer<float> scratchBuffer;
    zarq::GainProcessor<float, true> inputGainStage;
    zarq::GainProcessor<float, true> outputGainStage;
    SpectrumAnalyzer inputAnalyzer;
    SpectrumAnalyzer outputAnalyzer;
    /** The bands' tuning. The parameters' callbacks (any thread), edits of the
        band children (editor) and restores (one group) store their inputs in
        it; the audio thread at the start of each block, or the tick while no
        blocks run, writes what it gives into the bands' filters; the tick
        shows it in the band children; a save stores one snapshot of it. */
    DrumTuning tuning { ParameterIDs::defaultFundamental };
    juce::OwnedArray<DynamicFilter<false>> bands;
    juce::OwnedArray<juce::Identifier> bandTreeTypes;
    zarq::ProcessingStatus processingStatus;
    juce::OwnedArray<zarq::MultiStateFilter<true>> cutFilters;
    juce::OwnedArray<zarq::APVTSCallback> parameterCallbacks;
    juce::OwnedArray<zarq::ValueTreeCallbackUtility::ValueTreeCallbackBase> treeCallbacks;

private:
    static BusesProperties makeBuses();
    void init();
    void addBand (int bandIndex, juce::ValueTree subFilters);
    void addBandTreeChild (int bandIndex, juce::ValueTree subFilters);
    /** Writes what the tuning gives into the bands' filters where any filter of
        a band holds something else: the audio thread at the start of a block,
        the tick while no block may have started. */
    void applyTuning (DrumTuning::Reader& reader);
    /** Writes what the bands play (their frequencies and, for resonant bands,
        their transpositions) into their children where they show something
        else; a restored frequency that a band plays keeps the state's own
        digits. The band's tree callbacks ignore these writes. Tree lock held
        (or the tree being written by the caller's thread). */
    void mirrorBands (const DrumTuning::Snapshot& bandsPlay, const std::array<std::optional<double>, ParameterIDs::numBands>& digits = {});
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
    /** What a state being restored holds for the bands: per band its frequency,
        per resonant band its transposition, or none. */
    struct RestoredBands
    {
        std::array<std::optional<double>, ParameterIDs::numBands> frequency;
        std::array<std::optional<double>, ParameterIDs::bandsPerGroup> transposition;
    };

    void upgradeLegacyState (juce::XmlElement& root, RestoredBands& restoredBands);
    /** Replaces the parameter state with the usable values of a restored parameter tree. */
    void restoreParameterTree (const juce::ValueTree& restoredTree);
    /** After a restore: the tuning, the transpositions and the frequencies the
        state holds reach the bands as one group; the children show them. Tree
        lock held. */
    void restoreBands (const RestoredBands& restored);
    /** The usable parameter values the state restored last gives, and only
        those (restoring thread, tree lock held). */
    juce::ValueTree restoredParameters;

    /** Per resonant band, the value of its transposition parameter last heard.
        Hosts re-send unchanged values (after a restore the VST3 and LV2 wrappers
        report every parameter again): such a repeat must not override a
        transposition the master or a typed value set since. */
    std::array<std::atomic<float>, ParameterIDs::bandsPerGroup> heardBandTransposition {};

    /** Set while the calling thread writes the band children itself: the tree
        callbacks, which run on the writing thread, then leave the tuning alone. */
    static thread_local bool mirroringBands;

    /** Set while the calling thread restores a state: the tuning parameters'
        callbacks, which run on that thread, leave the tuning to restoreBands,
        which stores it as one group. */
    static thread_local bool restoringState;

    /** The tuning as the audio thread and the tick last read it. */
    DrumTuning::Reader audioThreadTuning, tickTuning;
    zarq::TimerAction tuningTick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovuAudioProcessor)
};
