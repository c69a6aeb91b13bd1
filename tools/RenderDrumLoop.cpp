// Renders a short drum loop, synthesised here, through a built Kalvo plug-in
// loaded the way a host loads it, and writes the dry and processed loops as
// WAV files.
//
//   kalvo_render <plugin file or bundle> <output folder> [--set "Parameter Name=value" ...]
//
// The plug-in may be a VST3 bundle, a VST 2 .so or an LV2 bundle folder (the
// plug-in that folder holds: one that holds none, or whose plug-in the LV2
// host would take from another bundle, exits with status 1). A value is a
// text the parameter reads as the plug-in's own value boxes do
// (zarq::TypedText): a number, bare in the parameter's own unit or followed
// by the unit its texts show (or another spelling of it, such as "kHz" or
// "cents"), or a word it shows, such as "off" or "-INF dB". An unknown
// argument, a missing one, an unknown parameter name or a value that is not
// one of that parameter's exits with status 2 before anything is rendered or
// written.
#include "PluginLoading.h"
#include "zarq/core/TypedText.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Two bars at 120 bpm: kick on the beats, snare on two and four, hats on eighths. */
juce::AudioBuffer<float> synthesiseDrumLoop()
{
    const int beatLength = (int) (sampleRate * 0.5);
    const int length = beatLength * 8;
    juce::AudioBuffer<float> loop (2, length);
    loop.clear();
    juce::Random random (2024);

    auto addHit = [&] (int start, int duration, auto&& sampleAt) {
        for (int i = 0; i < duration && start + i < length; ++i)
        {
            const auto value = sampleAt (i, (double) i / sampleRate);
            loop.addSample (0, start + i, value);
            loop.addSample (1, start + i, value);
        }
    };

    for (int beat = 0; beat < 8; ++beat)
    {
        const int start = beat * beatLength;

        // Kick: a sine gliding from 120 Hz to 50 Hz with a fast decay.
        double phase = 0.0;
        addHit (start, beatLength, [&] (int, double t) {
            const auto frequency = 50.0 + 70.0 * std::exp (-t * 30.0);
            phase += juce::MathConstants<double>::twoPi * frequency / sampleRate;
            return (float) (0.8 * std::sin (phase) * std::exp (-t * 9.0));
        });

        // Snare: a 190 Hz body under a noise burst.
        if (beat % 2 == 1)
            addHit (start, beatLength / 2, [&] (int, double t) {
                const auto body = 0.3 * std::sin (juce::MathConstants<double>::twoPi * 190.0 * t) * std::exp (-t * 25.0);
                const auto noise = 0.4 * (random.nextDouble() * 2.0 - 1.0) * std::exp (-t * 18.0);
                return (float) (body + noise);
            });

        // Hats: short, bright noise clicks on every eighth.
        for (int half = 0; half < 2; ++half)
        {
            float previous = 0.0f;
            addHit (start + half * beatLength / 2, beatLength / 8, [&] (int, double t) {
                const auto white = (float) (random.nextDouble() * 2.0 - 1.0);
                const auto bright = white - previous; // first difference: tilts the noise up
                previous = white;
                return (float) (0.15 * bright * std::exp (-t * 60.0));
            });
        }
    }

    return loop;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** One --set argument: a parameter's host name and the text to set it to. */
struct Setting
{
    juce::String name;
    juce::String value;
};

struct Arguments
{
    juce::String plugin;
    juce::String outputFolder;
    std::vector<Setting> settings;
};

const char* const usage = "usage: kalvo_render <plug-in> <output folder> [--set \"Parameter Name=value\" ...]";

/** Reads the command line before anything loads: two paths, then only
    --set options, each followed by "Name=value". An empty optional and the
    reason in error for anything else. */
std::optional<Arguments> readArguments (const juce::StringArray& arguments, juce::String& error)
{
    if (arguments.size() < 2 || arguments[0].startsWith ("-") || arguments[1].startsWith ("-"))
    {
        error = "the plug-in and the output folder come first";
        return std::nullopt;
    }

    Arguments result { arguments[0], arguments[1], {} };

    for (int i = 2; i < arguments.size(); ++i)
    {
        const auto& option = arguments[i];

        if (option != "--set")
        {
            error = "unknown argument \"" + option + "\"";

            if (option.startsWith ("--set"))
                error << " (write --set \"Parameter Name=value\")";

            return std::nullopt;
        }

        if (i + 1 == arguments.size())
        {
            error = "--set needs a \"Parameter Name=value\" after it";
            return std::nullopt;
        }

        const auto& setting = arguments[++i];
        const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();

        if (! setting.containsChar ('=') || name.isEmpty())
        {
            error = "--set \"" + setting + "\": expected \"Parameter Name=value\"";
            return std::nullopt;
        }

        result.settings.push_back ({ name, setting.fromFirstOccurrenceOf ("=", false, false).trim() });
    }

    return result;
}

/** The parameter a setting names, when the setting's text is a value of it
    (the rule the plug-in's own value boxes follow); null, with the reason
    in error, otherwise. */
juce::AudioProcessorParameter* parameterFor (juce::AudioPluginInstance& plugin, const Setting& setting, juce::String& error)
{
    for (auto* parameter : plugin.getParameters())
    {
        if (parameter->getName (1024) != setting.name)
            continue;

        const auto refusal = zarq::TypedText::refusal (*parameter, setting.value);

        if (refusal.isEmpty())
            return parameter;

        error = "\"" + setting.value + "\" is not a value of \"" + setting.name + "\": " + refusal + " (it goes from \""
                + parameter->getText (0.0f, 1024) + "\" to \"" + parameter->getText (1.0f, 1024) + "\")";
        return nullptr;
    }

    error = "no parameter named \"" + setting.name + "\"";
    return nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray commandLine;

    for (int i = 1; i < argc; ++i)
        commandLine.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto arguments = readArguments (commandLine, error);

    if (! arguments.has_value())
    {
        std::cerr << "kalvo_render: " << error << "\n"
                  << usage << "\n";
        return 2;
    }

    const juce::File pluginFile (juce::File::getCurrentWorkingDirectory().getChildFile (arguments->plugin));
    const juce::File outputFolder (juce::File::getCurrentWorkingDirectory().getChildFile (arguments->outputFolder));

    auto plugin = kalvotools::loadPlugin (pluginFile, sampleRate, blockSize, error);

    if (plugin == nullptr)
    {
        std::cerr << "could not load the plug-in: " << error << "\n";
        return 1;
    }

    std::cout << "Loaded " << plugin->getName() << " from " << pluginFile.getFullPathName() << "\n";

    // Every setting is checked before any is applied; a refused one renders
    // nothing.
    std::vector<std::pair<juce::AudioProcessorParameter*, juce::String>> changes;

    for (const auto& setting : arguments->settings)
    {
        auto* parameter = parameterFor (*plugin, setting, error);

        if (parameter == nullptr)
        {
            std::cerr << "kalvo_render: " << error << "; nothing rendered\n";
            return 2;
        }

        changes.emplace_back (parameter, setting.value);
    }

    for (const auto& [parameter, value] : changes)
    {
        parameter->setValueNotifyingHost (parameter->getValueForText (value));
        std::cout << "  " << parameter->getName (1024) << " = " << parameter->getCurrentValueAsText() << "\n";
    }

    const auto dry = synthesiseDrumLoop();
    auto wet = dry;

    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < wet.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, wet.getNumSamples() - start);
        juce::AudioBuffer<float> block (wet.getArrayOfWritePointers(), 2, start, length);
        plugin->processBlock (block, midi);
    }

    plugin->releaseResources();

    if (! outputFolder.createDirectory()
        || ! writeWav (outputFolder.getChildFile ("drum-loop-dry.wav"), dry)
        || ! writeWav (outputFolder.getChildFile ("drum-loop-kalvo.wav"), wet))
    {
        std::cerr << "could not write the results into " << outputFolder.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "Wrote " << outputFolder.getChildFile ("drum-loop-dry.wav").getFullPathName() << "\n"
              << "  and " << outputFolder.getChildFile ("drum-loop-kalvo.wav").getFullPathName() << "\n";
    return 0;
}
