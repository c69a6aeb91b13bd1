#include <benchmark/benchmark.h>

#include "zarq/dsp/LogarithmicRange.h"
#include "zarq/dsp/MultiStateFilter.h"
#include "zarq/widgets/FilterResponsePlotter.h"

#include <memory>
#include <vector>

namespace
{
// Worker-thread cost of one response pass of the editor's plotter: 18 peak filters
// (the product plots 16 bands and 2 cut filters) whose settings changed, so every
// filter recomputes its response, over a plot of the given width.
void BM_ResponsePass (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };

    std::vector<std::unique_ptr<zarq::MultiStateFilter<true>>> filters;
    zarq::FilterResponsePlotter plotter;
    plotter.WorkerInstance::unregisterFromManager(); // the loop below runs the passes
    plotter.frequencyRange = zarq::makeLogarithmicRange (10.0f, 20000.0f);
    plotter.gainRange = { -60.0f, 18.0f, 0.1f, 2.641927f };

    for (int i = 0; i < 18; ++i)
    {
        auto& filter = filters.emplace_back (std::make_unique<zarq::MultiStateFilter<true>> (zarq::peak, 1000.0f, 0.707f, 1.0f, 1, 1, spec));
        filter->prepareImpl (spec);
        filter->setFrequency (40.0f * (float) (i + 1));
        filter->setGain (2.0f);
        filter->setNumSections (1);
        plotter.addFilter (filter.get());
    }

    {
        auto& clipper = static_cast<zarq::OpenGLContextClipper&> (plotter);
        const juce::SpinLock::ScopedLockType sl (clipper.lock);
        clipper.bounds = { 0, 0, width, 245 };
    }

    for (auto _ : state)
    {
        for (auto& filter : filters)
            filter->changed = true;

        plotter.dirty = true;
        plotter.handleGlobalThreadedAction();
    }
}
BENCHMARK (BM_ResponsePass)->Arg (1250)->Arg (2500)->Unit (benchmark::kMicrosecond);
} // namespace
