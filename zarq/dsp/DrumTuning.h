#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

/**
    The tuning inputs of the sixteen bands: octave bands 0 to 7 at f x 2^i, resonant
    bands 8 to 15 at f x 2^((12 i + t) / 12), or a frequency set directly (typed or
    restored) that holds until the next tuning change of its band.

    Writers on any thread (the audio thread included: atomics only, no lock, no
    allocation) store inputs only, each in one word:
    - the fundamental and the master transposition, each with a count of its changes;
    - per resonant band its own transposition, with the master count it was set
      under: a later master change leaves it behind for every band at once;
    - per band a direct frequency, with the tuning counts it was set under: any later
      tuning change of its band leaves it behind, a later direct frequency or
      followTuning() replaces it. The last store to that word decides.
    Counts are only compared for equality, so they wrap around freely (a left-behind
    word would need exactly 2^32 further changes to look current again).
    A restore stores all of them as one group under new counts: a change that comes
    later leaves the whole group behind, one that came earlier is overwritten by it.
    frequency() derives what a band plays from the words; one thread (the audio
    thread at the start of a block, or a timer while no blocks run) writes it into
    the band's filters. snapshot() reads every word at one moment, for saves.
*/
class DrumTuning
{
public:
    static constexpr int bandsPerGroup = 8, numBands = 2 * bandsPerGroup;

private:
    /** A value (the high half) and a count (the low half) in one lock-free word. */
    using Word = std::uint64_t;

    struct Words
    {
        Word fundamental, master;
        std::array<Word, bandsPerGroup> own;
        std::array<std::uint32_t, bandsPerGroup> ownChanges;
        std::array<Word, numBands> direct;
    };

public:
    /** A change smaller than a host's round trip through a normalised value is a repeat. */
    static constexpr float repeatTolerance = 0.001f;

    explicit DrumTuning (float fundamental = 220.0f) { fundamentalWord.store (pack (fundamental, 0)); }

    /** A new fundamental: every band leaves its direct frequency. A repeat changes nothing. */
    void setFundamental (float hertz) noexcept { change (fundamentalWord, hertz, false); }

    /** A new master transposition for every resonant band. A repeat changes nothing. */
    void setMasterTransposition (float semitones) noexcept { change (masterWord, semitones, false); }

    /** A resonant band's own transposition (group 0 to 7): it holds until the next master change. */
    void setTransposition (int group, float semitones) noexcept
    {
        const auto master = countOf (masterWord.load());
        ownChanges[(size_t) group].fetch_add (1);
        ownWord[(size_t) group].store (pack (semitones, master));
    }

    /** A frequency set directly; one that is not a positive finite number changes nothing. */
    void setFrequency (int band, float hertz) noexcept
    {
        if (std::isfinite (hertz) && hertz > 0.0f)
            directWord[(size_t) band].store (pack (hertz, tuningCount (band, readWords())));
    }

    /** The band leaves its direct frequency for its tuned one. */
    void followTuning (int band) noexcept { directWord[(size_t) band].store (0); }

    /** What a band plays, derived from the words as they are now. */
    float frequency (int band) const noexcept { return derive (band, readWords()).frequency; }

    float getFundamental() const noexcept { return valueOf (fundamentalWord.load()); }

    /** The tuning and what every band plays, read at one moment (any thread; reads again while a writer changes a word). */
    struct Snapshot
    {
        float fundamental = 220.0f, masterTransposition = 0.0f;
        std::array<float, bandsPerGroup> transposition {};
        std::array<float, numBands> frequency {};
    };

    Snapshot snapshot() const noexcept
    {
        auto words = readWords();

        for (auto again = readWords(); std::memcmp (&again, &words, sizeof (Words)) != 0; again = readWords())
            words = again;

        Snapshot s { valueOf (words.fundamental), valueOf (words.master), {}, {} };

        for (int band = 0; band < numBands; ++band)
        {
            const auto tuning = derive (band, words);
            s.frequency[(size_t) band] = tuning.frequency;
            s.transposition[(size_t) (band % bandsPerGroup)] = tuning.transposition;
        }

        return s;
    }

    /** What every band plays, as one thread last read it: derived again only when a
        word changed since (the audio thread reads it at every block). */
    class Reader
    {
    public:
        const std::array<float, numBands>& read (const DrumTuning& tuning) noexcept
        {
            const auto words = tuning.readWords();

            if (! derived || std::memcmp (&words, &last, sizeof (Words)) != 0)
            {
                for (int band = 0; band < numBands; ++band)
                    frequency[(size_t) band] = derive (band, words).frequency;

                last = words;
                derived = true;
            }

            return frequency;
        }

    private:
        Words last {};
        bool derived = false;
        std::array<float, numBands> frequency {};
    };

    /** A restored state, stored as one group: the tuning, each resonant band's transposition
        and, where the state gives one, a band's frequency (the others follow the tuning). */
    struct Restored
    {
        float fundamental = 220.0f, masterTransposition = 0.0f;
        std::array<float, bandsPerGroup> transposition {};
        std::array<std::optional<float>, numBands> frequency {};
    };

    void restore (const Restored& r) noexcept
    {
        // The group's own counts, not the words read again: a change made
        // meanwhile is newer than the whole group.
        Words group {};
        group.fundamental = change (fundamentalWord, r.fundamental, true);
        group.master = change (masterWord, r.masterTransposition, true);

        for (size_t g = 0; g < bandsPerGroup; ++g)
        {
            group.ownChanges[g] = ownChanges[g].fetch_add (1) + 1;
            ownWord[g].store (pack (r.transposition[g], countOf (group.master)));
        }

        for (size_t band = 0; band < numBands; ++band)
        {
            const auto hertz = r.frequency[band].value_or (0.0f);
            const auto usable = std::isfinite (hertz) && hertz > 0.0f;
            directWord[band].store (usable ? pack (hertz, tuningCount ((int) band, group)) : 0);
        }
    }

private:
    static Word pack (float value, std::uint32_t count) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return ((Word) bits << 32) | count;
    }

    static float valueOf (Word word) noexcept
    {
        const auto bits = (std::uint32_t) (word >> 32);
        float value = 0.0f;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    static std::uint32_t countOf (Word word) noexcept { return (std::uint32_t) word; }

    /** Stores value with the next count, unless it repeats the held value and repeats do not count; the word stored. */
    static Word change (std::atomic<Word>& word, float value, bool evenIfRepeated) noexcept
    {
        auto held = word.load();

        do
        {
            if (! evenIfRepeated && std::abs (valueOf (held) - value) < repeatTolerance)
                return held;
        } while (! word.compare_exchange_weak (held, pack (value, countOf (held) + 1)));

        return pack (value, countOf (held) + 1);
    }

    Words readWords() const noexcept
    {
        Words words {};
        words.fundamental = fundamentalWord.load();
        words.master = masterWord.load();

        for (size_t g = 0; g < bandsPerGroup; ++g)
        {
            words.ownChanges[g] = ownChanges[g].load();
            words.own[g] = ownWord[g].load();
        }

        for (size_t band = 0; band < numBands; ++band)
            words.direct[band] = directWord[band].load();

        return words;
    }

    /** Changes with every tuning change of the band: a sum of counts that only grow. */
    static std::uint32_t tuningCount (int band, const Words& words) noexcept
    {
        const auto group = (size_t) (band % bandsPerGroup);
        return countOf (words.fundamental) + (band < bandsPerGroup ? 0 : countOf (words.master) + words.ownChanges[group]);
    }

    struct Tuning
    {
        float frequency, transposition;
    };

    static Tuning derive (int band, const Words& words) noexcept
    {
        const auto own = words.own[(size_t) (band % bandsPerGroup)];
        const auto transposition = countOf (own) == countOf (words.master) ? valueOf (own) : valueOf (words.master);
        const auto direct = words.direct[(size_t) band];

        if (direct != 0 && countOf (direct) == tuningCount (band, words))
            return { valueOf (direct), transposition };

        const auto semitones = 12.0f * (float) (band % bandsPerGroup) + (band < bandsPerGroup ? 0.0f : transposition);
        return { valueOf (words.fundamental) * std::exp2 (semitones / 12.0f), transposition };
    }

    std::atomic<Word> fundamentalWord { 0 }, masterWord { 0 };
    std::array<std::atomic<Word>, bandsPerGroup> ownWord {};
    std::array<std::atomic<std::uint32_t>, bandsPerGroup> ownChanges {};
    std::array<std::atomic<Word>, numBands> directWord {};

    static_assert (std::atomic<Word>::is_always_lock_free, "the audio thread changes the words");
};
