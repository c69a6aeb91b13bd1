#pragma once

#include "zarq/core/TimerAction.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>

namespace zarq
{

/**
    A level tap between the audio thread and the meters.

    The audio thread hands the tap one peak per block (pushBlockPeak); the tap keeps
    the largest since its timer last read it. Eighteen times a second, on the message
    thread, the timer turns that value into a meter level that rises at once and falls
    along a curve lasting about two seconds, and delivers it to every Reader attached
    to the tap.

    The fall is counted in virtual steps at 44100 per second whatever the audio rate:
    2450 steps per tick, 88200 steps (36 ticks) per fall. Halfway through a fall the
    level has covered 87.4 % of the distance (it sits 18 dB below its start when
    falling to silence).

    In minimum mode the tap tracks the smallest block value instead and delivers the
    read value directly.
*/
template <typename SampleType>
class GainTap
{
    // First member, so that it is cleared last: readers outliving the tap find it gone.
    JUCE_DECLARE_WEAK_REFERENCEABLE (GainTap)

public:
    /** Follows one tap from the message thread; stops hearing from it when the tap is destroyed. */
    class Reader
    {
    public:
        explicit Reader (GainTap& tapToRead)
            : tap (&tapToRead)
        {
            tapToRead.readers.add (this);
        }

        ~Reader()
        {
            if (auto* source = tap.get())
                source->readers.remove (this);
        }

        Reader (const Reader&) = delete;
        Reader& operator= (const Reader&) = delete;

        juce::WeakReference<GainTap, juce::ReferenceCountedObject> tap;

        /** The level last delivered. */
        SampleType value = 0;

        /** Called with every delivered level; set by the reader's owner. */
        std::function<void (SampleType)> onValue;
    };

    static constexpr float updateRate = 18.0f;
    static constexpr int virtualStepsPerSecond = 44100;
    static constexpr int stepsPerTick = (int) (virtualStepsPerSecond / updateRate);
    static constexpr int tickIntervalMs = (int) (1000.0f / updateRate);
    static constexpr int rampLength = 2 * virtualStepsPerSecond;

    explicit GainTap (SampleType initialLevel = 0)
        : publishedLevel (initialLevel),
          accumulator (initialLevel)
    {
        computeCurveCoefficients();
        timer.action = [this] { tick(); };
        timer.start (tickIntervalMs);
    }

    ~GainTap()
    {
        // No tick may run once destruction has begun.
        timer.stop();
    }

    GainTap (const GainTap&) = delete;
    GainTap& operator= (const GainTap&) = delete;

    void setMinimumMode (bool shouldTrackMinimum) noexcept { minimumMode.store (shouldTrackMinimum); }

    /** Audio thread: accumulates one block's value. Lock-free and allocation-free.
        A value that is not finite (a block holding NaN or infinity) counts as
        the largest level there is: it shows at once and falls like any other. */
    void pushBlockPeak (SampleType peak) noexcept
    {
        if (! std::isfinite (peak))
            peak = std::numeric_limits<SampleType>::max();

        const auto minimum = minimumMode.load();

        if (readFlag.exchange (false))
            accumulator = minimum ? SampleType (1) : SampleType (0);

        accumulator = minimum ? juce::jmin (accumulator, peak) : juce::jmax (accumulator, peak);
        publishedLevel.store (accumulator);
    }

    /** Message thread: one ballistics step and delivery to the readers; run by the tap's timer. */
    void tick()
    {
        advanceRamp();
        auto level = curve.meterLevel;

        const auto minimum = minimumMode.load();
        auto value = publishedLevel.load();
        const auto measured = ! readFlag.exchange (true);

        if (! measured)
            value = minimum ? SampleType (1) : SampleType (0);

        if (measured && minimum)
        {
            level = value;
        }
        else if (measured && value > curve.meterLevel)
        {
            // Instant rise; the readers see it at the next tick.
            curve.meterLevel = value;
            curve.target = value;
            curve.countdown = 0;
        }
        else
        {
            setTarget (value);
        }

        readers.call ([level] (Reader& reader) {
            reader.value = level;

            if (reader.onValue != nullptr)
                reader.onValue (level);
        });
    }

    /** The meter level of the ballistics (message thread). */
    SampleType getMeterLevel() const noexcept { return curve.meterLevel; }

    int getNumReaders() const noexcept { return readers.size(); }

private:
    void setTarget (SampleType newTarget) noexcept
    {
        if (juce::approximatelyEqual (newTarget, curve.target))
            return;

        curve.target = newTarget;
        curve.countdown = rampLength;
        curve.rampStart = curve.meterLevel;
        computeCurveCoefficients();
    }

    void computeCurveCoefficients() noexcept
    {
        const auto q = 1.0f - curve.curvePoint;
        curve.r = std::pow (1.0f / q - 1.0f, 2.0f / (float) rampLength);
        curve.c = (curve.r - 1.0f) / (std::pow (curve.r, (float) rampLength) - 1.0f);
        curve.progress = 0.0f;
    }

    void advanceRamp() noexcept
    {
        if (curve.countdown - stepsPerTick > 0)
        {
            curve.countdown -= stepsPerTick;
            const auto f = (float) std::pow ((double) curve.r, (double) stepsPerTick);
            curve.progress = curve.progress * f + (f - 1.0f) * curve.c / (curve.r - 1.0f);
            curve.meterLevel = curve.rampStart + (curve.target - curve.rampStart) * (SampleType) curve.progress;
        }
        else
        {
            curve.meterLevel = curve.target;
            curve.countdown = 0;
        }
    }

    /** The largest block value since the last read; written by the audio thread. */
    std::atomic<SampleType> publishedLevel;
    SampleType accumulator;

    /** Set by the tick when it reads, cleared by the first block after that. */
    std::atomic<bool> readFlag { false };

    struct ReleaseCurve
    {
        SampleType meterLevel = 0;
        SampleType target = 0;
        int countdown = 0;
        float curvePoint = 0.12589253f; // -18 dB
        float progress = 0.0f;
        SampleType rampStart = 0;
        float r = 0.0f;
        float c = 0.0f;
    };

    ReleaseCurve curve;

    juce::ListenerList<Reader> readers;

    std::atomic<bool> minimumMode { false };

    TimerAction timer;
};

} // namespace zarq
