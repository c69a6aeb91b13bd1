#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <clocale>

int main (int argc, char** argv)
{
    // Hosts run in their user's locale, nearly always a UTF-8 one: there the
    // C library knows the white space and upper cases beyond ASCII that the
    // state reader asks it about.
    std::setlocale (LC_CTYPE, "C.UTF-8");

    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
