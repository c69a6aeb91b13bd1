#include "processor/PluginProcessor.h"

#include "processor/KovuIdentifiers.h"
#include "processor/ParameterLayout.h"
#include "zarq/core/SharedValueTreeLock.h"

namespace
{
// How long a destroying thread waits for the message thread (see the destructor).
constexpr int destructionWaitMs = 1000;

const juce::String kalvoName ("Kalvo");

juce::ValueTree makePluginState()
{
    juce::ValueTree state (pluginStateTypeIdt);
    state.setProperty (overviewIdt, false, nullptr);
    state.setProperty (ioSpectrumIdt, false, nullptr);
    state.setProperty (inputSpectrumIdt, false, nullptr);
    state.setProperty (viewFilterIdt, 1, nullptr);
    state.setProperty (soloBandIdt, -1, nullptr);
    // The toolbar's current preset, present from the start: a host that
    // restores its project before opening the editor keeps the saved values.
    state.setProperty (zarq::currentPresetNameIdt, "No Preset", nullptr);
    state.setProperty (zarq::currentPresetFileLocationIdt, juce::String(), nullptr);
    return state;
}
} // namespace

thread_local bool KovuAudioProcessor::mirroringBands = false;
thread_local bool KovuAudioProcessor::restoringState = false;

juce::AudioProcessor::BusesProperties KovuAudioProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

KovuAudioProcessor::KovuAudioProcessor()
    : juce::AudioProcessor (makeBuses()),
      zarq::PluginWithDebugger (kalvoName),
      parameterState (*this, nullptr, parameterTreeTypeIdt, createParameterLayout()),
      pluginState (makePluginState()),
      processSpec { 44100.0, 0, 2 },
      settings (kalvoName),
      processingStatus (250)
{
    init();
}

// Members go in reverse order: the callbacks, which hold references to the
// DSP objects, before those objects.
KovuAudioProcessor::~KovuAudioProcessor()
{
    // Both analyser threads wind down together; each analyser then only waits
    // for its own thread to be gone.
    inputAnalyzer.getFFTProcessing().signalThreadShouldExit();
    outputAnalyzer.getFFTProcessing().signalThreadShouldExit();

    // Hosts may destroy the processor on a thread of their own while the
    // message thread (on Linux the plug-in wrapper's own) still runs its
    // timers: the parameter tree's flush and the callbacks' ticks would then
    // run on members being destroyed. The message thread is held from here
    // until the last member is gone. The wait is bounded, so a host whose
    // message thread waits for this one costs a delay, not a hang.
    if (! juce::MessageManager::existsAndIsLockedByCurrentThread())
        destructionGuard.hold.emplace (&destructionGuard.lock, destructionWaitMs);
}

namespace
{
float decibelsToGain (float decibels)
{
    return juce::Decibels::decibelsToGain (decibels, -100.0f);
}
} // namespace

void KovuAudioProcessor::init()
{
    // The root tags a preset file may have: the state blob's and the bare parameter tree's.
    if (auto* common = settings.getCommonSettings (true))
        common->setValue (zarq::saveDataTagIdt.toString(), stateRootIdt.toString() + "," + parameterTreeTypeIdt.toString());

    addParameterCallback (ParameterIDs::inputGain, [this] (float v) { inputGainStage.setTargetGain (decibelsToGain (v)); });
    addParameterCallback (ParameterIDs::outputGain, [this] (float v) { outputGainStage.setTargetGain (decibelsToGain (v)); });

    if (pluginState.isValid())
        pluginState.appendChild (juce::ValueTree (subFiltersTreeIdt), nullptr);

    const auto subFilters = pluginState.getChildWithName (subFiltersTreeIdt);

    // Tuning parameters only store their values in the tuning, on whichever
    // thread changed them: the filters follow at the next block, the children
    // on the tick. A restore stores them with the rest of its tuning.
    addParameterCallback (ParameterIDs::masterTransposition, [this] (float v) {
        if (! restoringState)
            tuning.setMasterTransposition (v);
    });
    addParameterCallback (ParameterIDs::tuneFreq, [this] (float v) {
        if (! restoringState)
            tuning.setFundamental (v);
    });

    for (int band = 0; band < ParameterIDs::numBands; ++band)
        addBand (band, subFilters);

    applyTuning (tickTuning);

    addCutFilter (ParameterIDs::highpassCutoff, ParameterIDs::highpassSlope, zarq::butterworthHighPass);
    addCutFilter (ParameterIDs::lowpassCutoff, ParameterIDs::lowpassSlope, zarq::butterworthLowPass);

    auto resetAnalysers = [this] (bool) {
        inputAnalyzer.requestReset();
        outputAnalyzer.requestReset();
    };

    addTreeCallback<bool> (pluginState, ioSpectrumIdt, resetAnalysers, true);
    addTreeCallback<bool> (pluginState, inputSpectrumIdt, resetAnalysers, true);
    addTreeCallback<int> (
        pluginState, soloBandIdt, [this] (int s) { setSoloBand (s); }, false);

    processingStatus.setStatusCallback ([this] (bool processing) { setProcessingStatus (processing); });
    tuningTick.action = [this] { tick(); };
    tuningTick.start (1000 / 60);
}

void KovuAudioProcessor::addBand (int bandIndex, juce::ValueTree subFilters)
{
    const bool resonant = bandIndex >= bandsPerGroup;
    const auto groupIndex = bandIndex % bandsPerGroup;

    auto& band = *bands.add (new DynamicFilter<false> (scratchBuffer));

    for (auto* tap : band.levelTaps.taps)
        tap->setMinimumMode (true);

    using ParameterIDs::BandField;
    const auto id = [&] (BandField field) { return ParameterIDs::bandParameterID (resonant, groupIndex, field); };

    addParameterCallback (id (BandField::q), [&band] (float v) { band.setQ (v); });
    addParameterCallback (id (BandField::gain), [&band] (float v) { band.setGain (v); });
    addParameterCallback (id (BandField::enable), [&band] (float v) { band.setEnabled (v != 0.0f); });
    addParameterCallback (id (BandField::limiter), [&band] (float v) { band.setDynamicsEnabled (v != 0.0f); });
    addParameterCallback (id (BandField::threshold), [&band] (float v) { band.setThreshold (v); });
    addParameterCallback (id (BandField::ratio), [&band] (float v) { band.setRatio (v); });
    addParameterCallback (id (BandField::attack), [&band] (float v) { band.setAttack (v); });
    addParameterCallback (id (BandField::hold), [&band] (float v) { band.setHold (v); });
    addParameterCallback (id (BandField::release), [&band] (float v) { band.setRelease (v); });

    addBandTreeChild (bandIndex, subFilters);

    // Which of the band's filters enter the summed response plot follows from
    // its switch and output mode: a new band starts with the flags of its mode.
    band.updatePlotFlags();
}

void KovuAudioProcessor::addBandTreeChild (int bandIndex, juce::ValueTree subFilters)
{
    const bool resonant = bandIndex >= bandsPerGroup;
    const auto groupIndex = bandIndex % bandsPerGroup;
    const auto& type = *bandTreeTypes.add (new juce::Identifier (
        (resonant ? resonantFiltersIdt.toString() : octaveFiltersIdt.toString()) + juce::String (groupIndex)));

    // The child shows the band's tuned frequency from the start: a state saved
    // before the first tick (a host saving at once, or the LV2 bundle's default
    // state) must not carry a placeholder that detunes the band when restored.
    juce::ValueTree child (type);
    child.setProperty (frequencyIdt, (double) tuning.frequency (bandIndex), nullptr);

    if (resonant)
        child.setProperty (transpositionIdt, (double) ParameterIDs::defaultTransposition, nullptr);

    if (subFilters.isValid())
        subFilters.appendChild (child, nullptr);

    // A frequency or transposition written into the child (by the editor) is a
    // change of the band; the child then shows what the band plays. The
    // processor's own writes (mirroring, restoring) are not changes.
    auto edit = [this] (std::function<void (float)> store) {
        return [this, store] (float value) {
            if (mirroringBands)
                return;

            store (value);
            mirrorBands (tuning.snapshot());
        };
    };

    addTreeCallback<float> (
        child, frequencyIdt, edit ([this, bandIndex] (float hertz) { tuning.setFrequency (bandIndex, hertz); }), false);

    if (! resonant)
        return;

    // The band's own transposition parameter retunes the band only when it has
    // changed: its first report, or a repeat after a restore, must not undo a
    // master transposition.
    const auto transpositionID = ParameterIDs::bandParameterID (true, groupIndex, ParameterIDs::BandField::transposition);
    heardBandTransposition[(size_t) groupIndex] = parameterState.getRawParameterValue (transpositionID)->load();
    tuning.setTransposition (groupIndex, heardBandTransposition[(size_t) groupIndex]);

    addParameterCallback (transpositionID, [this, groupIndex] (float semitones) {
        if (restoringState)
            return;

        auto& heard = heardBandTransposition[(size_t) groupIndex];

        if (std::abs (heard.exchange (semitones) - semitones) >= DrumTuning::repeatTolerance)
            tuning.setTransposition (groupIndex, semitones);
    });

    addTreeCallback<float> (
        child, transpositionIdt, edit ([this, groupIndex] (float semitones) { tuning.setTransposition (groupIndex, semitones); }), false);
}

void KovuAudioProcessor::applyTuning (DrumTuning::Reader& reader)
{
    // While a group of changes is under way the filters keep what they play.
    const auto* frequencies = reader.read (tuning);

    if (frequencies == nullptr)
        return;

    // Every filter is checked, not the band's last frequency: a filter that a
    // tick left off the tuning is repaired by the next block.
    for (int m = 0; m < bands.size(); ++m)
        if (auto* band = bands.getUnchecked (m); ! band->holdsFrequency ((*frequencies)[(size_t) m]))
            band->setFrequency ((*frequencies)[(size_t) m]);
}

void KovuAudioProcessor::tick()
{
    processingStatus.writeFromTick ([this] { applyTuning (tickTuning); });

    // The host may be restoring the trees meanwhile: the tick never waits for it.
    const zarq::SharedValueTreeLock::ScopedTryLock treeLock (zarq::SharedValueTreeLock::get());

    if (treeLock.isLocked())
        mirrorBands (tuning.snapshot());
}

void KovuAudioProcessor::mirrorBands (const DrumTuning::Snapshot& bandsPlay, const std::array<std::optional<double>, ParameterIDs::numBands>& digits)
{
    const auto subFilters = pluginState.getChildWithName (subFiltersTreeIdt);
    const juce::ScopedValueSetter<bool> mirroring (mirroringBands, true);

    for (int m = 0; m < bandTreeTypes.size() && m < ParameterIDs::numBands; ++m)
    {
        auto child = subFilters.getChildWithName (*bandTreeTypes[m]);

        if (! child.isValid())
            continue;

        // A typed or restored value that the band plays keeps its own digits.
        auto show = [&child] (const juce::Identifier& property, float value, std::optional<double> restored) {
            const auto held = child.hasProperty (property) ? std::optional<double> ((double) child[property]) : std::nullopt;
            auto shown = (double) value;

            if (restored.has_value() && (float) *restored == value)
                shown = *restored;
            else if (held.has_value() && (float) *held == value)
                shown = *held;

            if (held != shown)
                child.setProperty (property, shown, nullptr);
        };

        if (m >= bandsPerGroup)
            show (transpositionIdt, bandsPlay.transposition[(size_t) (m - bandsPerGroup)], std::nullopt);

        show (frequencyIdt, bandsPlay.frequency[(size_t) m], digits[(size_t) m]);
    }
}

void KovuAudioProcessor::setSoloBand (int soloBand)
{
    // Normal when nothing is soloed; otherwise the soloed band is heard alone
    // through its listen filter and every other band passes audio untouched.
    for (int m = 0; m < bands.size(); ++m)
    {
        using Band = DynamicFilter<false>;
        bands[m]->setOutputMode (soloBand < 0 ? Band::normalOutput : (m == soloBand ? Band::soloedOutput : Band::bypassedOutput));
    }
}

void KovuAudioProcessor::setProcessingStatus (bool hostIsProcessing)
{
    for (auto* band : bands)
        band->setNotProcessing (! hostIsProcessing);

    // The cut filters too: while no block runs, their setters flag the drawn
    // response themselves.
    for (auto* filter : cutFilters)
    {
        filter->setNotProcessing (! hostIsProcessing);
        filter->changed.store (true);
    }
}

void KovuAudioProcessor::addParameterCallback (const juce::String& parameterID,
                                               std::function<void (float)> immediate,
                                               std::function<void (float)> deferred)
{
    parameterCallbacks.add (new zarq::APVTSCallback (&parameterState, parameterID, std::move (immediate), std::move (deferred)));
}

void KovuAudioProcessor::addCutFilter (const juce::String& cutoffID, const juce::String& slopeID, zarq::MSFilterType design)
{
    auto& filter = *cutFilters.add (new zarq::MultiStateFilter<true> (design, 1000.0f, 0.707f, 1.0f, 2, 1, processSpec));
    filter.setFrequency (20.0f);
    filter.setMatchAnalog (true);

    addParameterCallback (cutoffID, [&filter] (float frequency) { filter.setFrequency (frequency); });

    // Slope index 0..4: 24, 18, 12 or 6 dB per octave as that many first-order
    // sections, or off. The filter keeps a cascade of each made beforehand, so
    // that a slope set on any thread, the audio thread included, allocates nothing.
    addParameterCallback (slopeID, [&filter] (float slopeIndex) {
        const auto sections = 4.0f - slopeIndex;
        filter.setEnabled (sections > 0.0f);

        if (sections > 0.0f)
            filter.setNumSections ((int) sections);
    });
}

const juce::String KovuAudioProcessor::getName() const { return kalvoName; }

void KovuAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    processSpec = { sampleRate,
                    (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock),
                    (juce::uint32) getTotalNumOutputChannels() };

    const auto channels = (int) processSpec.numChannels;
    const auto samples = (int) processSpec.maximumBlockSize;

    if (scratchBuffer.getNumChannels() != channels || scratchBuffer.getNumSamples() != samples)
        scratchBuffer.setSize (channels, samples, false, false, false);

    if (! scratchBuffer.hasBeenCleared())
        scratchBuffer.clear();

    inputAnalyzer.setupAnalyser (processSpec);
    outputAnalyzer.setupAnalyser (processSpec);

    for (auto* band : bands)
        band->prepare (processSpec);

    for (auto* filter : cutFilters)
        filter->prepareImpl (processSpec);

    inputGainStage.prepare (processSpec);
    outputGainStage.prepare (processSpec);
}

void KovuAudioProcessor::releaseResources() {}

void KovuAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    processingStatus.setProcessing();
    processingStatus.writeFromBlock ([this] { applyTuning (audioThreadTuning); });

    const auto numSamples = buffer.getNumSamples();
    juce::dsp::AudioBlock<float> block (buffer);

    inputGainStage.process (block);

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    inputAnalyzer.addAudioData (buffer, getTotalNumOutputChannels(), numSamples, 0);

    // Each band listens to the whole host block as its side chain, also while
    // it crossfades a setting over its scratch copy.
    for (auto* band : bands)
        band->process (block, block);

    for (auto* filter : cutFilters)
        filter->process (block);

    outputGainStage.process (block);
    outputAnalyzer.addAudioData (buffer, getTotalNumOutputChannels(), numSamples, 0);
}

double KovuAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool KovuAudioProcessor::acceptsMidi() const { return false; }
bool KovuAudioProcessor::producesMidi() const { return false; }
bool KovuAudioProcessor::isMidiEffect() const { return false; }

bool KovuAudioProcessor::hasEditor() const { return true; }

int KovuAudioProcessor::getNumPrograms() { return 1; }
int KovuAudioProcessor::getCurrentProgram() { return 0; }
void KovuAudioProcessor::setCurrentProgram (int) {}
const juce::String KovuAudioProcessor::getProgramName (int) { return {}; }
void KovuAudioProcessor::changeProgramName (int, const juce::String&) {}

bool KovuAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KovuAudioProcessor();
}
