// The processor's whole audio path, stereo at 48 kHz, in three settings:
//   Defaults   every parameter at its default;
//   Busy       all sixteen bands at +6 or -6 dB with their dynamics on, both
//              cut filters at 24 dB per octave;
//   Automated  Busy, with every parameter automated before each block.
// Each reports the time per stereo sample and the realtime factor (seconds of
// audio processed per second of CPU time).
//
// The blocks run through kalvoBenchProcessBlock and, for Automated,
// kalvoBenchAutomateAndProcess: out-of-line functions, so that callgrind's
// inclusive cost of them is exactly the audio path (scripts/count-instructions.sh).
#include <benchmark/benchmark.h>

#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "tests/support/DrumPattern.h"

#include <array>
#include <cmath>
#include <vector>

// Out of line and, where the compiler clones functions (GCC), never cloned:
// callgrind counts them by name. The first is external, so declared first.
#if __has_attribute(noclone)
#define KALVO_BENCH_OUT_OF_LINE __attribute__ ((noinline, noclone))
#else
#define KALVO_BENCH_OUT_OF_LINE __attribute__ ((noinline))
#endif

void kalvoBenchProcessBlock (KovuAudioProcessor& processor, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi);

KALVO_BENCH_OUT_OF_LINE void kalvoBenchProcessBlock (KovuAudioProcessor& processor, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    processor.processBlock (block, midi);
}

namespace
{
constexpr double sampleRate = 48000.0;

/** Host automation: before each block every parameter receives a value, on
    the audio thread, as hosts deliver it. Continuous parameters move around
    their busy setting (a slow sine over 64 blocks, 2 % of their range);
    switches and choices keep their value, as the lanes of a session do. */
class Automation
{
public:
    explicit Automation (KovuAudioProcessor& processor)
    {
        for (auto* p : processor.getParameters())
        {
            Lane lane { p, {} };
            const auto base = p->getValue();

            for (int i = 0; i < cycle; ++i)
            {
                const auto swing = p->isDiscrete() ? 0.0f : 0.02f * (float) std::sin (juce::MathConstants<double>::twoPi * i / cycle);
                lane.values[(size_t) i] = juce::jlimit (0.0f, 1.0f, base + swing);
            }

            lanes.push_back (lane);
        }
    }

    void apply()
    {
        for (auto& lane : lanes)
            lane.parameter->setValueNotifyingHost (lane.values[(size_t) step]);

        step = (step + 1) % cycle;
    }

private:
    static constexpr int cycle = 64;
    struct Lane
    {
        juce::AudioProcessorParameter* parameter;
        std::array<float, cycle> values;
    };
    std::vector<Lane> lanes;
    int step = 0;
};
} // namespace

KALVO_BENCH_OUT_OF_LINE void kalvoBenchAutomateAndProcess (Automation& automation, KovuAudioProcessor& processor, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    automation.apply();
    kalvoBenchProcessBlock (processor, block, midi);
}

namespace
{
enum class Setting
{
    defaults,
    busy,
    automated
};

void setPlain (KovuAudioProcessor& processor, const juce::String& id, float plain)
{
    auto* p = processor.parameterState.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

void applyBusySetting (KovuAudioProcessor& processor)
{
    for (int band = 0; band < ParameterIDs::numBands; ++band)
    {
        setPlain (processor, ParameterIDs::bandParameterID (band, ParameterIDs::BandField::gain), band % 2 == 0 ? 6.0f : -6.0f);
        setPlain (processor, ParameterIDs::bandParameterID (band, ParameterIDs::BandField::limiter), 1.0f);
    }

    setPlain (processor, ParameterIDs::highpassSlope, 0.0f);
    setPlain (processor, ParameterIDs::lowpassSlope, 0.0f);
}

void processAudio (benchmark::State& state, Setting setting)
{
    const auto blockSize = (int) state.range (0);
    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    if (setting != Setting::defaults)
        applyBusySetting (processor);

    Automation automation (processor);

    // A second of drums, looped; its copy into the block is the host's part.
    juce::AudioBuffer<float> loop (2, (int) sampleRate), block (2, blockSize);
    testsupport::DrumPattern (sampleRate).fill (loop, loop.getNumSamples());
    juce::MidiBuffer midi;
    int position = 0;

    const auto nextInput = [&] {
        if (position + blockSize > loop.getNumSamples())
            position = 0;

        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, loop, channel, position, blockSize);

        position += blockSize;
    };

    // Half a second first: every switched setting has been crossfaded in, the
    // gains have ramped and the dynamics have met the drums.
    for (int done = 0; done < (int) sampleRate / 2; done += blockSize)
    {
        nextInput();
        processor.processBlock (block, midi);
    }

    for (auto _ : state)
    {
        nextInput();

        if (setting == Setting::automated)
            kalvoBenchAutomateAndProcess (automation, processor, block, midi);
        else
            kalvoBenchProcessBlock (processor, block, midi);

        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const auto samples = (double) state.iterations() * blockSize;
    state.counters["per_stereo_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}

void Defaults (benchmark::State& state) { processAudio (state, Setting::defaults); }
void Busy (benchmark::State& state) { processAudio (state, Setting::busy); }
void Automated (benchmark::State& state) { processAudio (state, Setting::automated); }
} // namespace

BENCHMARK (Defaults)->Name ("Processor/Defaults")->Arg (64)->Arg (256)->Arg (2048);
BENCHMARK (Busy)->Name ("Processor/Busy")->Arg (64)->Arg (256)->Arg (2048);
BENCHMARK (Automated)->Name ("Processor/Automated")->Arg (64)->Arg (256)->Arg (2048);
