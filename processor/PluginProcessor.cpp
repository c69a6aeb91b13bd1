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
      processSpec { 44100.0, 0, 2 }
{
    init();
}

KovuAudioProcessor::~KovuAudioProcessor() = default;

void KovuAudioProcessor::init()
{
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
}

void KovuAudioProcessor::releaseResources() {}

void KovuAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    juce::dsp::AudioBlock<float> block (buffer);
    juce::ignoreUnused (block);

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    inputAnalyzer.addAudioData (buffer, getTotalNumOutputChannels(), numSamples, 0);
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
