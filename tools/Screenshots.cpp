// kalvo_screenshots: opens the plug-in window in each layout on the current X
// display (scripts/screenshots.sh runs it under Xvfb) and saves what the
// screen shows as PNG files, for the README and for looking at the editor.
//
//   kalvo_screenshots <output folder> [zoom percentage]
//
// Writes normal.png and overview.png. The zoom is the percentage the zoom
// menu offers (default 100, the default zoom); the settings of the user
// running it are not touched (a scratch settings folder is used).

#include "editor/PluginEditor.h"
#include "processor/KovuIdentifiers.h"
#include "processor/PluginProcessor.h"
#include "zarq/core/ZarqIdentifiers.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace juce
{
// The framework's Linux message loop step (external linkage, no public declaration).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

bool capture (juce::Rectangle<int> area, const juce::File& target)
{
    juce::ChildProcess import;
    const juce::StringArray command { "/usr/bin/import",
                                      "-silent",
                                      "-window",
                                      "root",
                                      "-crop",
                                      juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+"
                                          + juce::String (area.getX()) + "+" + juce::String (area.getY()),
                                      "+repage",
                                      "png:" + target.getFullPathName() };

    return import.start (command, 0) && import.waitForProcessToFinish (20000) && import.getExitCode() == 0;
}

/** Feeds a second of a drum-like signal, so that meters and spectra show something. */
void feedAudio (KovuAudioProcessor& processor)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int sample = 0;

    for (int block = 0; block < (int) sampleRate / blockSize; ++block)
    {
        for (int i = 0; i < blockSize; ++i, ++sample)
        {
            const auto t = (double) (sample % 12000) / sampleRate;
            const auto value = (float) (0.7 * std::exp (-t * 18.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 80.0 * t)
                                        + 0.05 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) sample / sampleRate));
            buffer.setSample (0, i, value);
            buffer.setSample (1, i, value);
        }

        processor.processBlock (buffer, midi);
    }
}

int shoot (const juce::File& folder, int zoomPercentage, bool overview)
{
    KovuAudioProcessor processor;

    if (auto* settings = processor.settings.getUserSettings())
        settings->setValue (zarq::scaleIdt.toString(), zoomPercentage);

    processor.pluginState.setProperty (overviewIdt, overview, nullptr);
    processor.pluginState.setProperty (viewFilterIdt, 1, nullptr);
    processor.pluginState.setProperty (ioSpectrumIdt, true, nullptr);
    processor.pluginState.setProperty (inputSpectrumIdt, true, nullptr);

    // A setting that shows the bands at work.
    const std::pair<const char*, float> settings[] { { "octaveFilterGain0", 4.0f },
                                                     { "octaveFilterGain2", -6.0f },
                                                     { "resonantNoteFilterGain0", 3.0f },
                                                     { "resonantNoteFilterGain3", -4.5f },
                                                     { "octaveFilterLimiter0", 1.0f },
                                                     { "highpassCutoff", 30.0f },
                                                     { "lowpassCutoff", 16000.0f } };

    for (const auto& [id, value] : settings)
        if (auto* parameter = processor.parameterState.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    runMessageLoopFor (200);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);

    // Audio on another thread while the window settles.
    std::atomic<bool> stop { false };
    std::thread audio ([&] { while (! stop) { feedAudio (processor); } });
    runMessageLoopFor (2500);
    stop = true;
    audio.join();
    runMessageLoopFor (300);

    const auto target = folder.getChildFile (overview ? "overview.png" : "normal.png");
    const auto area = editor->getScreenBounds();
    const auto ok = capture (area, target);
    std::cout << (ok ? "wrote " : "could not write ") << target.getFullPathName() << " (" << area.getWidth() << " by "
              << area.getHeight() << ")" << std::endl;

    editor.reset();
    runMessageLoopFor (100);
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: kalvo_screenshots <output folder> [zoom percentage]" << std::endl;
        return 2;
    }

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto zoom = argc > 2 ? std::atoi (argv[2]) : 100;
    folder.createDirectory();

    // A scratch settings folder, so that the stored zoom of the user is kept.
    const auto scratch = juce::File::createTempFile ("kalvo-screenshots");
    scratch.createDirectory();
    setenv ("HOME", scratch.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", scratch.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    // Counting as an application installs the framework's X error handlers,
    // which a bare X server needs (it lacks atoms a desktop would have).
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        result |= shoot (folder, zoom, false);
        result |= shoot (folder, zoom, true);
    }

    scratch.deleteRecursively();
    return result;
}
