/*
 * Shows the highest level its readers report as decibel text, only ever raising it until a click
 * resets it. The readers are rebuilt on every change broadcast, and held survives that.
 */
#include "zarq/widgets/LevelDisplay.h"

#include "zarq/widgets/MeterChannels.h"

#include <cmath>

namespace zarq
{
namespace
{
constexpr float silenceDecibels = -100.0f;
} // namespace

LevelDisplay::LevelDisplay (MultiChannelTaps<float>& tapsToRead)
    : LabelCached (juce::String ("LevelDisplay"), juce::String()),
      taps (tapsToRead)
{
    addAsChangeListenerTo (taps);
    addTapReaders();

    setText ({}, juce::sendNotification);
    setFont (juce::Font (12.0f));
    setJustificationType (juce::Justification::centred);
}

// The readers (members) leave their taps before the listener (a base)
// leaves the broadcaster.
LevelDisplay::~LevelDisplay() = default;

void LevelDisplay::addTapReaders()
{
    const auto rightTap = rightChannelTapIndex (taps.getChannelCount());

    // For a mono stage both indices are 0, so two readers read the same tap; a null tap gets no
    // reader.
    for (const auto index : { 0, rightTap })
    {
        if (auto* tap = taps.taps[index])
        {
            auto* reader = readers.add (new GainTap<float>::Reader (*tap));

            reader->onValue = [this] (float newLevel) {
                candidate = newLevel;
                checkForNewValue();
            };
        }
    }
}

void LevelDisplay::checkForNewValue()
{
    // A NaN candidate also fails this test and is ignored.
    if (! (candidate > held))
        return;

    held = candidate;
    setText (textForLevel (candidate), juce::sendNotification);
}

juce::String LevelDisplay::textForLevel (float level)
{
    // A level of 0.1 gives 20 × -1 = -20 dB; zero, negative input and anything quieter clamp to
    // -100, shown as "-inf".
    const auto decibels = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), silenceDecibels) : silenceDecibels;
    return juce::Decibels::toString (decibels, 1, silenceDecibels, false, "-inf");
}

void LevelDisplay::mouseDown (const juce::MouseEvent&)
{
    // Since 0 is above -1, this check at once shows "-inf".
    candidate = 0.0f;
    held = -1.0f;
    checkForNewValue();
}

void LevelDisplay::changeListenerCallback (juce::ChangeBroadcaster*)
{
    readers.clear();
    addTapReaders();
}
} // namespace zarq
