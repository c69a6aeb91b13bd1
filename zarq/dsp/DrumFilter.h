#pragma once

#include "zarq/dsp/DynamicFilter.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

/**
    A band tuned to the drum: its frequency is the fundamental times
    2^((12 octaveIndex + transposition) / 12), in single precision, or a frequency
    set directly (typed or restored), whichever changed last.

    Every setter may be called from any thread, the audio thread included (atomics
    only, no lock, no allocation), and retunes the band and all its filters at once.
    However the calls of several threads interleave, the band ends up where the last
    change puts it, and all its filters with it:
    - Each change takes a sequence number from the band's own counter and stores its
      value in its source (the fundamental, the transposition or the direct
      frequency), unless that source already holds a newer change.
    - The band's frequency is then derived from a consistent reading of the three
      sources (the direct frequency wins when it is the newest change) and published
      with a newer number than any derivation before it. A derivation numbered after
      another one reads every source as it was when that one was numbered, or newer,
      so the derivation published last sees every change made before.
    - Whoever publishes, or finds the published frequency changed, writes it into the
      filters until it no longer changes while they are written.
    Sequence numbers are compared as serial numbers (which of two is newer holds across
    the counter's wrap-around): a tuning source unchanged for a very long time is
    renumbered, still older than every recent change, so that no two numbers compared
    are ever half the counter's range apart.
*/
template <bool ownsScratchBuffer>
class DrumFilter : public DynamicFilter<ownsScratchBuffer>
{
public:
    /** Fundamental 220 Hz, octave 0, no transposition; the band itself starts at 1000 Hz, untuned. */
    explicit DrumFilter (juce::AudioBuffer<float>& sharedScratchBuffer)
        : DynamicFilter<ownsScratchBuffer> (sharedScratchBuffer)
    {
    }

    void setFundamental (float hertz) { change (fundamentalSource, hertz); }

    void setTransposition (float semitones) { change (transpositionSource, semitones); }

    /** Set once, before the band is shared between threads; it counts as a tuning change. */
    void setOctaveIndex (float index)
    {
        octaveIndex.store (index);
        followTuning();
    }

    /**
        A frequency set directly: the band stays there until the next tuning change.
        A frequency that is not a positive finite number changes nothing.
    */
    void setFrequency (float hertz)
    {
        if (std::isfinite (hertz) && hertz > 0.0f)
            change (directSource, hertz);
    }

    /** A tuning change that keeps the tuning values: the band leaves a direct frequency for its tuned one. */
    void followTuning() { change (fundamentalSource, getFundamental()); }

    float getFundamental() const noexcept { return valueOf (fundamentalSource.load()); }
    float getTransposition() const noexcept { return valueOf (transpositionSource.load()); }

    /**
        What the band plays, as its filters have it once the change that published it
        has written them, and the transposition it holds. A change made meanwhile may
        give one of them and not yet the other: whoever made it reads them again.
    */
    struct Tuning
    {
        float frequency = 0.0f, transposition = 0.0f;
    };

    Tuning getTuning() const noexcept { return { valueOf (publishedFrequency.load()), getTransposition() }; }

    /** The last sequence number taken; public so that tests can age the band's sources. */
    std::atomic<std::uint32_t> lastSequence { initialDirectSequence };

private:
    /** A value and the sequence number of the change that wrote it, in one lock-free word. */
    using Stamped = std::uint64_t;

    static Stamped stamp (float value, std::uint32_t sequence) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return ((Stamped) bits << 32) | sequence;
    }

    static float valueOf (Stamped stamped) noexcept
    {
        const auto bits = (std::uint32_t) (stamped >> 32);
        float value = 0.0f;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    static std::uint32_t sequenceOf (Stamped stamped) noexcept { return (std::uint32_t) stamped; }

    /** Serial-number order: a is newer than b. */
    static bool isNewer (std::uint32_t a, std::uint32_t b) noexcept { return (std::int32_t) (a - b) > 0; }

    /** A direct source holding this sequence holds no frequency (none set, or superseded). */
    static constexpr std::uint32_t none = 0;

    /** A tuning source older than this is renumbered to renumberedAge, in units of sequence numbers. */
    static constexpr std::uint32_t staleAge = 1u << 30, renumberedAge = 1u << 29;

    static constexpr std::uint32_t initialTuningSequence = 1, initialDirectSequence = 2;

    float tunedFrequency (float fundamental, float transposition) const noexcept
    {
        const auto exponent = (octaveIndex.load() * 12.0f + transposition) / 12.0f;
        return fundamental * std::exp2 (exponent);
    }

    std::uint32_t nextSequence() noexcept
    {
        auto sequence = lastSequence.fetch_add (1) + 1;

        if (sequence == none)
            sequence = lastSequence.fetch_add (1) + 1;

        return sequence;
    }

    /** Stores value in source with a new sequence number unless the source holds a newer change, then retunes. */
    void change (std::atomic<Stamped>& source, float value)
    {
        const auto sequence = nextSequence();
        auto held = source.load();

        while (sequenceOf (held) == none || isNewer (sequence, sequenceOf (held)))
            if (source.compare_exchange_weak (held, stamp (value, sequence)))
                break;

        publish();
        writeFilters();
    }

    void renumberStaleSources() noexcept
    {
        const auto newest = lastSequence.load();

        for (auto* source : { &fundamentalSource, &transpositionSource })
        {
            auto held = source->load();

            if (newest - sequenceOf (held) > staleAge)
                source->compare_exchange_strong (held, stamp (valueOf (held), newest - renumberedAge));
        }
    }

    /** Derives the band's frequency from the sources and publishes it, unless a later derivation already has. */
    void publish() noexcept
    {
        renumberStaleSources();

        // Numbered before the sources are read: see the class comment.
        const auto derivation = nextSequence();
        Stamped fundamental, transposition, direct;

        for (;;)
        {
            fundamental = fundamentalSource.load();
            transposition = transpositionSource.load();
            direct = directSource.load();

            // Sequence numbers only grow, so the same words read twice were unchanged in between.
            if (fundamentalSource.load() == fundamental && transpositionSource.load() == transposition
                && directSource.load() == direct)
                break;
        }

        const auto tuned = isNewer (sequenceOf (transposition), sequenceOf (fundamental)) ? sequenceOf (transposition)
                                                                                          : sequenceOf (fundamental);
        auto derived = valueOf (direct);

        if (sequenceOf (direct) == none || ! isNewer (sequenceOf (direct), tuned))
        {
            derived = tunedFrequency (valueOf (fundamental), valueOf (transposition));

            // Superseded for good: an old direct frequency never comes back, whatever its number.
            if (sequenceOf (direct) != none)
                directSource.compare_exchange_strong (direct, stamp (valueOf (direct), none));
        }

        auto published = publishedFrequency.load();

        while (isNewer (derivation, sequenceOf (published)))
            if (publishedFrequency.compare_exchange_weak (published, stamp (derived, derivation)))
                break;
    }

    /** Writes the published frequency into the band's filters until it did not change meanwhile. */
    void writeFilters()
    {
        for (;;)
        {
            const auto published = publishedFrequency.load();
            DynamicFilter<ownsScratchBuffer>::setFrequency (valueOf (published));

            if (publishedFrequency.load() == published)
                return;
        }
    }

    std::atomic<float> octaveIndex { 0.0f };
    std::atomic<Stamped> fundamentalSource { stamp (220.0f, initialTuningSequence) };
    std::atomic<Stamped> transpositionSource { stamp (0.0f, initialTuningSequence) };
    std::atomic<Stamped> directSource { stamp (1000.0f, initialDirectSequence) };
    std::atomic<Stamped> publishedFrequency { stamp (1000.0f, initialDirectSequence) };

    static_assert (std::atomic<Stamped>::is_always_lock_free, "the audio thread changes the sources");
};
