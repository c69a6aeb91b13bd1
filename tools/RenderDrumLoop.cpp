// Renders a short drum loop, synthesised here, through a built Kalvo plug-in
// loaded the way a host loads it, and writes the dry and processed loops as
// WAV files.
//
//   kalvo_render <plugin file or bundle> <output folder> [--set "Parameter Name=value" ...]
//
// The plug-in may be a VST3 bundle, a VST 2 .so or an LV2 bundle folder.
#include "PluginLoading.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>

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

bool applySetting (juce::AudioPluginInstance& plugin, const juce::String& setting)
{
    const auto name = setting.upToLastOccurrenceOf ("=", false, false).trim();
    const auto value = setting.fromLastOccurrenceOf ("=", false, false).trim();

    for (auto* parameter : plugin.getParameters())
    {
        if (parameter->getName (1024) == name)
        {
            parameter->setValueNotifyingHost (parameter->getValueForText (value));
            std::cout << "  " << name << " = " << parameter->getCurrentValueAsText() << "\n";
            return true;
        }
    }

    std::cerr << "no parameter named \"" << name << "\"\n";
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc < 3)
    {
        std::cerr << "usage: kalvo_render <plug-in> <output folder> [--set \"Parameter Name=value\" ...]\n";
        return 2;
    }

    const juce::File pluginFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File outputFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    juce::String error;
    auto plugin = kalvotools::loadPlugin (pluginFile, sampleRate, blockSize, error);

    if (plugin == nullptr)
    {
        std::cerr << "could not load the plug-in: " << error << "\n";
        return 1;
    }

    std::cout << "Loaded " << plugin->getName() << " from " << pluginFile.getFullPathName() << "\n";

    for (int i = 3; i + 1 < argc; i += 2)
        if (juce::String (argv[i]) == "--set" && ! applySetting (*plugin, argv[i + 1]))
            return 2;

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
