// libFuzzer target: feeds arbitrary bytes to the processor's state reader and
// checks that whatever it accepts leaves every parameter inside its range and
// every band frequency finite and positive.
#include "processor/KovuIdentifiers.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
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

void check (bool condition)
{
    if (! condition)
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
        check (std::isfinite (value) && value >= 0.0f && value <= 1.0f);
    }

    for (const auto& band : p.pluginState.getChildWithName (subFiltersTreeIdt))
    {
        const auto frequency = (double) band[frequencyIdt];
        check (std::isfinite (frequency) && frequency > 0.0);
    }

    return 0;
}
