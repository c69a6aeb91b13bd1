#pragma once

#include "zarq/dsp/MultiChannelTaps.h"
#include "zarq/widgets/ChangeListenerRAII.h"
#include "zarq/widgets/LabelCached.h"

namespace zarq
{
/** A read-out of the highest level either channel of a gain stage has
    reached since the last click, in decibels with one decimal ("-inf" for
    silence). It reads the stage's taps 0 and 1 (0 twice for a mono stage)
    and rebuilds its readers when the taps announce a new channel count,
    keeping the held maximum. Message thread only; the taps must outlive it. */
class LevelDisplay : public LabelCached,
                     public ChangeListenerRAII
{
public:
    explicit LevelDisplay (MultiChannelTaps<float>& tapsToRead);
    ~LevelDisplay() override;

    /** Resets the held maximum: shows "-inf" until a level arrives. */
    void mouseDown (const juce::MouseEvent&) override;

    /** The taps were prepared again: reads the taps of the current channel
        count from now on. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Creates the readers of the left and the right channel. */
    void addTapReaders();

    /** Shows the latest level when it is above the held maximum. */
    void checkForNewValue();

    /** The text shown for a linear level. */
    static juce::String textForLevel (float level);

    MultiChannelTaps<float>& taps;
    juce::OwnedArray<GainTap<float>::Reader> readers;

    /** The latest level from either reader. */
    float candidate = 0.0f;

    /** The highest level shown since the last reset; below any level at
        first, so that the first tick shows a text even in silence. */
    float held = -1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelDisplay)
};
} // namespace zarq
