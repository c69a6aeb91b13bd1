// CPU time the process spends per second of wall time while an editor is
// open on the screen with its OpenGL context: idle, and with every cached
// component asking for a redraw on every painter tick. Run it under an X
// server (xvfb-run); without a display the benchmarks are skipped.

#include "tests/support/MessageLoop.h"
#include "tests/support/OpenGLProbe.h"
#include "tests/support/ScreenCapture.h"
#include "tests/support/SwatchEditor.h"
#include "tests/support/TestAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
// Like the test programs, this stands in for an application built on the
// framework, so that it gets Xlib set up for threads (the render thread draws
// while the message thread runs) and the framework's X error handlers (a bare
// X server lacks window-manager properties). Set before main().
const bool actsAsApplication = [] {
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    return true;
}();

double processCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

/** Thirty swatches on a 1400 by 900 editor, five rows of six. */
std::vector<testsupport::SwatchPlacement> thirtySwatches()
{
    std::vector<testsupport::SwatchPlacement> placements;

    for (int i = 0; i < 30; ++i)
        placements.push_back ({ juce::Colour::fromHSV ((float) i / 30.0f, 0.8f, 0.9f, 1.0f),
                                juce::Colours::darkgrey,
                                { 20 + (i % 6) * 230, 20 + (i / 6) * 175, 200, 150 } });

    return placements;
}

void runOpenEditor (benchmark::State& state, bool signalEveryTick)
{
    if (! testsupport::hasDisplay())
    {
        state.SkipWithError ("no display");
        return;
    }

    testsupport::TestAudioProcessor processor;
    testsupport::SwatchEditor editor (processor, { 1400, 900 }, thirtySwatches(), true, 0.75f);
    testsupport::OpenGLProbe probe (editor);
    testsupport::showOnDesktop (editor, { 0, 0 });

    if (! testsupport::runMessageLoopUntil ([&] { return editor.allSwatchesUseOpenGL() && ! editor.context.resizing.load(); }, 20000)
        || ! probe.waitForFrames (5))
    {
        state.SkipWithError ("the OpenGL context did not start");
        return;
    }

    for (auto& swatch : editor.swatches)
        swatch->signalEveryTick = signalEveryTick;

    testsupport::runMessageLoopFor (500);

    double cpuSeconds = 0.0, wallSeconds = 0.0;
    int frames = 0;

    for (auto _ : state)
    {
        const auto cpuStart = processCpuSeconds();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        const auto framesStart = probe.frames.load();

        testsupport::runMessageLoopFor (1000);

        cpuSeconds += processCpuSeconds() - cpuStart;
        wallSeconds += (juce::Time::getMillisecondCounterHiRes() - wallStart) * 0.001;
        frames += probe.frames.load() - framesStart;
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - wallStart) * 0.001);
    }

    state.counters["cpu_s_per_s"] = cpuSeconds / wallSeconds;
    state.counters["frames_per_s"] = (double) frames / wallSeconds;
}

void BM_OpenEditorIdle (benchmark::State& state) { runOpenEditor (state, false); }
void BM_OpenEditorThirtyComponentsRedrawingEveryTick (benchmark::State& state) { runOpenEditor (state, true); }
} // namespace

BENCHMARK (BM_OpenEditorIdle)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OpenEditorThirtyComponentsRedrawingEveryTick)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
