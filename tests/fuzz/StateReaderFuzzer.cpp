// libFuzzer target: feeds arbitrary bytes to the processor's state reader and
// checks that whatever it accepts leaves every parameter inside its range,
// every band frequency finite and positive and every band transposition
// within an octave.
#include "FuzzTarget.h"
#include "processor/KovuIdentifiers.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
// One processor for the whole run: constructing one per input would spend the
// time on set-up rather than on the reader. It is torn down by an exit handler
// registered after the framework's own statics exist, so it goes before them.
struct FuzzHost
{
    juce::ScopedJuceInitialiser_GUI juce;
    KovuAudioProcessor processor;
};

FuzzHost* host = nullptr;

// Names what broke before aborting, so that a crash report says which value.
void check (bool condition, const juce::String& what, double value)
{
    if (condition)
        return;

    std::fprintf (stderr, "state reader left %s at %.9g\n", what.toRawUTF8(), value);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    host = new FuzzHost();
    std::atexit ([] {
        delete host;
        host = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = host->processor;
    p.setStateInformation (data, (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max()));

    for (auto* parameter : p.getParameters())
    {
        const auto value = parameter->getValue();
        check (std::isfinite (value) && value >= 0.0f && value <= 1.0f, parameter->getName (100), value);
    }

    for (const auto& band : p.pluginState.getChildWithName (subFiltersTreeIdt))
    {
        // The filters take the frequency in single precision.
        const auto frequency = (double) band[frequencyIdt];
        check (std::isfinite ((float) frequency) && frequency > 0.0, "a band frequency", frequency);

        if (band.hasProperty (transpositionIdt))
        {
            const auto semitones = (double) band[transpositionIdt];
            check (std::isfinite (semitones) && std::abs (semitones) <= 12.0, "a band transposition", semitones);
        }
    }

    return 0;
}
