// Measures how long a host's message thread waits while the plug-in's editor
// opens, draws and closes: the plug-in is loaded through the framework's
// hosting classes, audio runs on a thread of its own, another thread posts a
// message to the message thread every 10 ms, and every delivery is timed
// against its posting. Editors are opened and closed over and over meanwhile.
//
//   kalvo_host_latency PLUGIN [--lifetimes N] [--open-ms MS] [--closed-ms MS]
//
// PLUGIN is a .vst3 bundle, a VST 2 .so or an .lv2 bundle (the plug-in that
// bundle holds, or none: see PluginLoading.h). Prints what it loaded, then
// the delays (median, 99th percentile, largest), the largest within the
// first second of each editor, and how many messages waited more than
// 100 ms; messages that waited while the host itself created or deleted an
// editor are left out of these and reported apart (host_calls_max_ms).
// Ends with 2 on a wrong argument or a plug-in that does not load, and with 1,
// saying why, when it measured nothing or not all it was asked to: the host
// has no editor of the plug-in, or did not create one for every lifetime, or
// no message was delivered while an editor was open.
#include "PluginLoading.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr double postIntervalMs = 10.0;

void runMessageLoopFor (double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** The delivery delays. Messages that waited while the host itself was
    creating or deleting an editor on its message thread are counted apart:
    that work is the host's call, not a frame's. */
struct Delays
{
    std::mutex lock;
    std::vector<double> all, firstSecond, hostCalls;
    std::vector<std::pair<double, double>> callTimes;
    double openedAt = -1.0e9;

    void add (double postedAt, double deliveredAt)
    {
        const std::lock_guard<std::mutex> held (lock);
        const auto delay = deliveredAt - postedAt;
        const auto overlapsCall = std::any_of (callTimes.begin(), callTimes.end(), [&] (const auto& call) {
            return call.first < deliveredAt && call.second > postedAt;
        });

        if (overlapsCall)
        {
            hostCalls.push_back (delay);
            return;
        }

        all.push_back (delay);

        if (postedAt - openedAt < 1000.0)
            firstSecond.push_back (delay);
    }

    /** Runs a host call on the message thread and notes when it ran. */
    template <typename Call>
    void hostCall (Call&& call)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        call();
        const std::lock_guard<std::mutex> held (lock);
        callTimes.emplace_back (start, juce::Time::getMillisecondCounterHiRes());
    }
};

double percentile (std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[(size_t) std::min ((double) values.size() - 1.0, std::floor (share * (double) values.size()))];
}
} // namespace

int main (int argc, char** argv)
{
    const auto usage = [] (const juce::String& problem) {
        std::cerr << "kalvo_host_latency: " << problem << "\n"
                  << "usage: kalvo_host_latency PLUGIN [--lifetimes N] [--open-ms MS] [--closed-ms MS]\n";
        return 2;
    };

    if (argc < 2)
        return usage ("no plug-in given");

    int lifetimes = 20;
    double openMs = 1500.0, closedMs = 300.0;

    for (int i = 2; i < argc; i += 2)
    {
        const juce::String option (argv[i]);

        if (option != "--lifetimes" && option != "--open-ms" && option != "--closed-ms")
            return usage ("unknown argument \"" + option + "\"");

        const juce::String value (i + 1 < argc ? argv[i + 1] : "");

        if (! value.containsOnly (option == "--lifetimes" ? "0123456789" : "0123456789.") || value.getDoubleValue() <= 0.0)
            return usage (option + " needs a number above 0, not \"" + value + "\"");

        if (option == "--lifetimes")
            lifetimes = value.getIntValue();
        else if (option == "--open-ms")
            openMs = value.getDoubleValue();
        else
            closedMs = value.getDoubleValue();
    }

    // As an application built on the framework: Xlib set up for threads and
    // the framework's X error handlers (a bare X server reports harmless
    // errors that would otherwise end the process).
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;
    juce::String error;
    const auto pluginFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    auto plugin = kalvotools::loadPlugin (pluginFile, sampleRate, blockSize, error);

    if (plugin == nullptr)
    {
        std::cerr << "kalvo_host_latency: " << error << "\n";
        return 2;
    }

    std::cout << "Loaded " << plugin->getName() << " from " << pluginFile.getFullPathName() << std::endl;

    if (! plugin->hasEditor())
    {
        std::cerr << "kalvo_host_latency: the " << plugin->getPluginDescription().pluginFormatName
                  << " host has no editor of " << plugin->getName() << " (" << argv[1] << "): nothing measured\n";
        return 1;
    }

    plugin->prepareToPlay (sampleRate, blockSize);
    std::atomic<bool> running { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);

        while (running)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * 0.3f);

            plugin->processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::microseconds ((int) (1.0e6 * blockSize / sampleRate)));
        }
    });

    Delays delays;
    int editorsOpened = 0;

    std::thread poster ([&] {
        while (running)
        {
            const auto postedAt = juce::Time::getMillisecondCounterHiRes();
            juce::MessageManager::callAsync ([&delays, postedAt] { delays.add (postedAt, juce::Time::getMillisecondCounterHiRes()); });
            std::this_thread::sleep_for (std::chrono::microseconds ((int) (postIntervalMs * 1000.0)));
        }
    });

    for (int lifetime = 0; lifetime < lifetimes; ++lifetime)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor;

        delays.hostCall ([&] {
            editor.reset (plugin->createEditorIfNeeded());

            if (editor != nullptr)
            {
                editor->setTopLeftPosition (20, 20);
                editor->addToDesktop (0);
                editor->setVisible (true);
            }
        });

        if (editor == nullptr)
            break;

        ++editorsOpened;

        {
            const std::lock_guard<std::mutex> held (delays.lock);
            delays.openedAt = juce::Time::getMillisecondCounterHiRes();
        }

        runMessageLoopFor (openMs);
        delays.hostCall ([&] { editor.reset(); });
        runMessageLoopFor (closedMs);
    }

    running = false;
    poster.join();
    audio.join();
    runMessageLoopFor (100.0);
    plugin->releaseResources();

    const std::lock_guard<std::mutex> held (delays.lock);
    const auto over = std::count_if (delays.all.begin(), delays.all.end(), [] (double d) { return d > 100.0; });

    std::cout << "messages " << delays.all.size() << "\n"
              << "median_ms " << percentile (delays.all, 0.5) << "\n"
              << "p99_ms " << percentile (delays.all, 0.99) << "\n"
              << "max_ms " << percentile (delays.all, 1.0) << "\n"
              << "first_second_max_ms " << percentile (delays.firstSecond, 1.0) << "\n"
              << "over_100_ms " << over << "\n"
              << "host_calls_max_ms " << percentile (delays.hostCalls, 1.0) << "\n";

    // Figures from fewer editors than asked for, or from none, are no measure.
    if (editorsOpened < lifetimes)
    {
        std::cerr << "kalvo_host_latency: the host created " << editorsOpened << " of " << lifetimes
                  << " editors; the figures above measure " << (editorsOpened == 0 ? "nothing" : "only those") << "\n";
        return 1;
    }

    if (delays.all.empty())
    {
        std::cerr << "kalvo_host_latency: no message was delivered while an editor was open: nothing measured\n";
        return 1;
    }

    return 0;
}
