#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/KovuIdentifiers.h"
#include "processor/ParameterLayout.h"

namespace
{
const juce::String kalvoName ("Kalvo");
const juce::Identifier parameterTreeType ("KOVU");
const juce::Identifier pluginStateType ("PluginState");

juce::ValueTree makePluginState()
{
    juce::ValueTree state (pluginStateType);
    state.setProperty (overviewIdt, false, nullptr);
    state.setProperty (ioSpectrumIdt, false, nullptr);
    state.setProperty (inputSpectrumIdt, false, nullptr);
    state.setProperty (viewFilterIdt, 1, nullptr);
    state.setProperty (soloBandIdt, -1, nullptr);
    return state;
}
} // namespace

juce::AudioProcessor::BusesProperties KovuAudioProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

KovuAudioProcessor::KovuAudioProcessor()
    : juce::AudioProcessor (makeBuses()),
      zarq::PluginWithDebugger (kalvoName),
      parameterState (*this, nullptr, parameterTreeType, createParameterLayout()),
      pluginState (makePluginState()),
      processSpec { 44100.0, 0, 2 },
      settings (kalvoName),
      processingStatus (250)
{
    init();
}

// Members go in reverse order: the callbacks, which hold references to the
// DSP objects, before those objects.
KovuAudioProcessor::~KovuAudioProcessor() = default;

void KovuAudioProcessor::init()
{
    // The root tags a preset file may have: the state blob's and the bare parameter tree's.
    if (auto* common = settings.getCommonSettings (true))
        common->setValue (zarq::saveDataTagIdt.toString(), "kovuState," + parameterTreeType.toString());

    if (pluginState.isValid())
        pluginState.appendChild (juce::ValueTree (subFiltersTreeIdt), nullptr);

    auto subFilters = pluginState.getChildWithName (subFiltersTreeIdt);

    for (int band = 0; band < 2 * bandsPerGroup; ++band)
    {
        const bool resonant = band >= bandsPerGroup;
        const auto& type = *bandTreeTypes.add (new juce::Identifier (
            (resonant ? resonantFiltersIdt.toString() : octaveFiltersIdt.toString()) + juce::String (band % bandsPerGroup)));

        juce::ValueTree child (type);
        child.setProperty (frequencyIdt, 1000.0, nullptr);

        if (resonant)
            child.setProperty (transpositionIdt, 7.0, nullptr);

        if (subFilters.isValid())
            subFilters.appendChild (child, nullptr);
    }

    addCutFilter ("highpass", zarq::butterworthHighPass);
    addCutFilter ("lowpass", zarq::butterworthLowPass);

    auto resetAnalysers = [this] (bool)
    {
        inputAnalyzer.requestReset();
        outputAnalyzer.requestReset();
    };

    addTreeCallback<bool> (pluginState, ioSpectrumIdt, resetAnalysers, true);
    addTreeCallback<bool> (pluginState, inputSpectrumIdt, resetAnalysers, true);

    processingStatus.setStatusCallback ([] (bool) {});
}

void KovuAudioProcessor::addParameterCallback (const juce::String& parameterID,
                                               std::function<void (float)> immediate,
                                               std::function<void (float)> deferred)
{
    parameterCallbacks.add (new zarq::APVTSCallback (&parameterState, parameterID, std::move (immediate), std::move (deferred)));
}

void KovuAudioProcessor::addCutFilter (const juce::String& name, zarq::MSFilterType design)
{
    auto& filter = *cutFilters.add (new zarq::MultiStateFilter<true> (design, 1000.0f, 0.707f, 1.0f, 2, 1, processSpec));
    filter.setFrequency (20.0f);
    filter.setMatchAnalog (true);

    addParameterCallback (name + "Cutoff", [&filter] (float frequency) { filter.setFrequency (frequency); });

    // Slope index 0..4: 24, 18, 12 or 6 dB per octave as that many first-order
    // sections, or off.
    addParameterCallback (name + "Slope", [&filter, design] (float slopeIndex)
    {
        const auto sections = 4.0f - slopeIndex;
        filter.setEnabled (sections > 0.0f);

        if (sections > 0.0f)
            filter.rebuild (design, 1, (int) sections);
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

    for (auto* filter : cutFilters)
        filter->prepareImpl (processSpec);
}

void KovuAudioProcessor::releaseResources() {}

void KovuAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    processingStatus.setProcessing();

    const auto numSamples = buffer.getNumSamples();
    juce::dsp::AudioBlock<float> block (buffer);

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    inputAnalyzer.addAudioData (buffer, getTotalNumOutputChannels(), numSamples, 0);

    for (auto* filter : cutFilters)
        filter->process (block);

    outputAnalyzer.addAudioData (buffer, getTotalNumOutputChannels(), numSamples, 0);
}

double KovuAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool KovuAudioProcessor::acceptsMidi() const { return false; }
bool KovuAudioProcessor::producesMidi() const { return false; }
bool KovuAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* KovuAudioProcessor::createEditor() { return new KovuAudioProcessorEditor (*this); }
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
