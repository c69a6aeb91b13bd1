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
#include "zarq/core/ValueTreeCallback.h"
#include "zarq/core/ZARQApplicationProperties.h"
#include "zarq/dsp/DrumFilter.h"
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
    /** Retunes every band to a new fundamental at once (atomics only, any thread). */
    void retuneToFundamental (float hertz);
    /** Retunes a resonant band to its own transposition parameter at once (atomics only, any thread). */
    void retuneToBandTransposition (int groupIndex, float semitones);
    /** Retunes the resonant bands to a new master transposition at once (atomics
        only, any thread); off the audio thread the children follow at once too,
        unless another thread holds the trees. */
    void setMasterTransposition (float semitones);
    /** Mirrors the bands into their children (message thread, 60 Hz tick); while
        another thread holds the trees, tries again on the next tick. */
    void mirrorBands();
    /** The same, with the tree lock held by the caller (any thread). */
    void mirrorBandsLocked();
    /** Writes what a band plays (its frequency and, for a resonant band, its
        transposition) into its child where the child shows something else; a
        restored frequency that the band plays is shown with the state's own
        digits. The band's tree callbacks ignore these writes: the trees only
        follow the bands and never feed back into them. Tree lock held (or the
        tree being written by the caller's thread, as in a tree callback). */
    void mirrorBand (int bandIndex, std::optional<double> restoredFrequency = std::nullopt);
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
    /** Per band, the frequency a state being restored holds for it, or none. */
    using RestoredFrequencies = std::array<std::optional<double>, ParameterIDs::numBands>;

    void upgradeLegacyState (juce::XmlElement& root, RestoredFrequencies& restoredFrequencies);
    /** Replaces the parameter state with the usable values of a restored parameter tree. */
    void restoreParameterTree (const juce::ValueTree& restoredTree);
    /** Called with the tree lock held, after a "PluginState" restore. */
    void acceptRestoredTranspositions (const juce::ValueTree& restoredPluginState);
    /** After a restore: every band at the frequency the state holds, or, where
        it holds none (older states), at the frequency its tuning gives, each as
        a change of its own (a retune by another thread meanwhile wins if it is
        later); the children then show what the bands play. */
    void settleRestoredBands (const RestoredFrequencies& restored);
    /** Whether the calling thread runs audio callbacks: it has entered
        processBlock (of any instance) at least once and is not the message
        thread (some hosts render offline there). Hosts apply automation on
        their audio threads just before calling processBlock, and may render
        on a pool of threads, so the mark stays with every thread that renders. */
    static bool isOnAudioThread() noexcept;

    /** The fundamental the bands were last tuned to. Hosts re-send unchanged
        values; only a change retunes the bands and overwrites their frequencies. */
    std::atomic<float> appliedFundamental { ParameterIDs::defaultFundamental };

    /** Per resonant band, the value of its transposition parameter that the
        band last took (or that a restored state already accounts for). */
    std::array<std::atomic<float>, ParameterIDs::bandsPerGroup> appliedBandTransposition {};

    /** Set once the constructor has built the bands and their trees. */
    std::atomic<bool> built { false };

    /** The master transposition the resonant bands last took. Hosts re-send
        unchanged values (after a restore the VST3 and LV2 wrappers report every
        parameter again); such a repeat is not a change and must not override
        the bands' own transpositions. */
    std::atomic<float> appliedMasterTransposition { ParameterIDs::defaultTransposition };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovuAudioProcessor)
};
