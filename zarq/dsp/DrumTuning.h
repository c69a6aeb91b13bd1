#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

/**
    The tuning inputs of the sixteen bands: octave bands 0 to 7 at f x 2^i, resonant
    bands 8 to 15 at f x 2^((12 i + t) / 12), or a frequency set directly (typed or
    restored) that holds until the next tuning change of its band.

    Each input is one lock-free word: the fundamental, the master transposition, per
    resonant band its own transposition (empty: the master's), per band a direct
    frequency (empty: the tuned one). Writers on any thread (the audio thread
    included: atomics only, no lock, no allocation) store a word, then empty those
    their change leaves behind while theirs is still the newest: a fundamental every
    direct frequency, the master the own transpositions and the resonant bands'
    direct frequencies, an own transposition its band's direct frequency. A restore
    stores every word, then empties those of its words that a change made meanwhile
    leaves behind. Every store gives its word a new version, which an older swap
    cannot match: so each change lands wholly before or wholly after any other.

    A change of several words is a group: a reader that meets one reads nothing
    (Reader) or reads again (snapshot()), so no one plays or saves half of a change.
    One thread (the audio thread at the start of a block, or the tick while no block
    may have started) writes what the bands play into their filters.
*/
class DrumTuning
{
public:
    static constexpr int bandsPerGroup = 8, numBands = 2 * bandsPerGroup;

private:
    /** A value (the high half) and the word's version (the low half). */
    using Word = std::uint64_t;

    struct Words
    {
        Word fundamental, master;
        std::array<Word, bandsPerGroup> own;
        std::array<Word, numBands> direct;
    };

public:
    /** A change smaller than a host's round trip through a normalised value is a repeat. */
    static constexpr float repeatTolerance = 0.001f;

    explicit DrumTuning (float fundamental = 220.0f)
    {
        fundamentalWord.store (pack (fundamental, 0));
        for (auto& word : ownWord)
            word.store (pack (none, 0));

        for (auto& word : directWord)
            word.store (pack (none, 0));
    }

    /** A new fundamental: every band leaves its direct frequency. A repeat changes nothing. */
    void setFundamental (float hertz) noexcept
    {
        const Group group (*this);

        if (const auto mine = change (fundamentalWord, hertz))
            for (auto& direct : directWord)
                clear (direct, fundamentalWord, *mine);
    }

    /** A new master transposition: every resonant band leaves its own transposition and direct frequency. A repeat changes nothing. */
    void setMasterTransposition (float semitones) noexcept
    {
        const Group group (*this);

        if (const auto mine = change (masterWord, semitones))
        {
            for (size_t g = 0; g < bandsPerGroup; ++g)
            {
                clear (ownWord[g], masterWord, *mine);
                clear (directWord[bandsPerGroup + g], masterWord, *mine);
            }
        }
    }

    /** A resonant band's own transposition (group 0 to 7), until the next master change; it leaves the band's direct frequency. */
    void setTransposition (int group, float semitones) noexcept
    {
        if (! std::isfinite (semitones))
            return;

        const Group changing (*this);
        const auto mine = *change (ownWord[(size_t) group], semitones, true);
        clear (directWord[(size_t) (bandsPerGroup + group)], ownWord[(size_t) group], mine);
    }

    /** A frequency set directly; one that is not a positive finite number changes nothing. */
    void setFrequency (int band, float hertz) noexcept
    {
        if (std::isfinite (hertz) && hertz > 0.0f)
            change (directWord[(size_t) band], hertz, true);
    }

    /** What a band plays now. */
    float frequency (int band) const noexcept { return snapshot().frequency[(size_t) band]; }

    float getFundamental() const noexcept { return valueOf (fundamentalWord.load()); }

    /** The tuning and what every band plays, read at one moment outside any group
        (any thread but the audio thread: it waits for a group under way). */
    struct Snapshot
    {
        float fundamental = 220.0f, masterTransposition = 0.0f;
        std::array<float, bandsPerGroup> transposition {};
        std::array<float, numBands> frequency {};
    };

    Snapshot snapshot() const noexcept
    {
        Words words;

        while (! readWhole (words))
            std::this_thread::yield();

        Snapshot s { valueOf (words.fundamental), valueOf (words.master), {}, {} };

        for (int band = 0; band < numBands; ++band)
        {
            const auto tuning = derive (band, words);
            s.frequency[(size_t) band] = tuning.frequency;
            s.transposition[(size_t) (band % bandsPerGroup)] = tuning.transposition;
        }

        return s;
    }

    /** What every band plays, for one thread that reads it often (the audio thread at
        every block): derived again only when a word changed since its last read. */
    class Reader
    {
    public:
        /** Null while a group is under way: the caller keeps what it has, and never waits. */
        const std::array<float, numBands>* read (const DrumTuning& tuning) noexcept
        {
            Words words;

            if (! tuning.readWhole (words))
                return nullptr;

            if (! derived || std::memcmp (&words, &last, sizeof (Words)) != 0)
            {
                for (int band = 0; band < numBands; ++band)
                    frequency[(size_t) band] = derive (band, words).frequency;

                last = words;
                derived = true;
            }

            return &frequency;
        }

    private:
        Words last {};
        bool derived = false;
        std::array<float, numBands> frequency {};
    };

    /** A restored state, stored as one group: the tuning and, where the state gives
        them, a resonant band's own transposition (the others follow the master) and a
        band's frequency (the others follow the tuning). */
    struct Restored
    {
        float fundamental = 220.0f, masterTransposition = 0.0f;
        std::array<std::optional<float>, bandsPerGroup> transposition {};
        std::array<std::optional<float>, numBands> frequency {};
    };

    void restore (const Restored& r) noexcept
    {
        const Group group (*this);
        Words mine {};
        mine.fundamental = *change (fundamentalWord, r.fundamental, true);
        mine.master = *change (masterWord, r.masterTransposition, true);

        for (size_t g = 0; g < bandsPerGroup; ++g)
            mine.own[g] = *change (ownWord[g], r.transposition[g].value_or (none), true);

        for (size_t band = 0; band < numBands; ++band)
        {
            const auto hertz = r.frequency[band].value_or (0.0f);
            mine.direct[band] = *change (directWord[band], std::isfinite (hertz) && hertz > 0.0f ? hertz : none, true);
        }

        // A change that came meanwhile, after this group's word it depends on, leaves
        // this group's later words behind: they go as they would had it come after.
        for (size_t g = 0; g < bandsPerGroup; ++g)
            if (masterWord.load() != mine.master)
                clear (ownWord[g], mine.own[g]);

        for (size_t band = 0; band < numBands; ++band)
        {
            const auto g = band % bandsPerGroup;
            const auto resonant = band >= bandsPerGroup;

            if (fundamentalWord.load() != mine.fundamental || (resonant && (masterWord.load() != mine.master || ownWord[g].load() != mine.own[g])))
                clear (directWord[band], mine.direct[band]);
        }
    }

private:
    /** Marks the stores of one change to several words, for the readers. */
    struct Group
    {
        explicit Group (DrumTuning& t) noexcept : tuning (t) { tuning.groupsStarted.fetch_add (1); }
        ~Group() { tuning.groupsEnded.fetch_add (1); }

        DrumTuning& tuning;
    };

    /** The value of an empty word: no own transposition, no direct frequency. */
    static constexpr float none = std::numeric_limits<float>::quiet_NaN();

    static Word pack (float value, std::uint32_t version) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return ((Word) bits << 32) | version;
    }

    static float valueOf (Word word) noexcept
    {
        const auto bits = (std::uint32_t) (word >> 32);
        float value = 0.0f;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    static bool isEmpty (Word word) noexcept { return std::isnan (valueOf (word)); }

    /** Stores value as the word's next version, unless it repeats the held one and repeats
        do not count; the word stored. */
    static std::optional<Word> change (std::atomic<Word>& word, float value, bool evenIfRepeated = false) noexcept
    {
        auto held = word.load();

        do
        {
            if (! evenIfRepeated && std::abs (valueOf (held) - value) < repeatTolerance)
                return std::nullopt;
        } while (! word.compare_exchange_weak (held, pack (value, (std::uint32_t) held + 1)));

        return pack (value, (std::uint32_t) held + 1);
    }

    /** Empties word while source still holds mine: a newer change of source does it itself. */
    static void clear (std::atomic<Word>& word, const std::atomic<Word>& source, Word mine) noexcept
    {
        // Read before the check: a word stored after a newer change of source fails the swap.
        for (auto held = word.load(); ! isEmpty (held) && source.load() == mine;)
            if (word.compare_exchange_weak (held, pack (none, (std::uint32_t) held + 1)))
                return;
    }

    /** Empties word if it still holds what was stored in it. */
    static void clear (std::atomic<Word>& word, Word stored) noexcept
    {
        if (! isEmpty (stored))
            word.compare_exchange_strong (stored, pack (none, (std::uint32_t) stored + 1));
    }

    /** Reads every word; false when a group was under way or finished meanwhile. */
    bool readWhole (Words& words) const noexcept
    {
        const auto ended = groupsEnded.load();
        words.fundamental = fundamentalWord.load();
        words.master = masterWord.load();
        std::transform (ownWord.begin(), ownWord.end(), words.own.begin(), [] (const auto& w) { return w.load(); });
        std::transform (directWord.begin(), directWord.end(), words.direct.begin(), [] (const auto& w) { return w.load(); });
        return groupsStarted.load() == ended;
    }

    struct Tuning
    {
        float frequency, transposition;
    };

    static Tuning derive (int band, const Words& words) noexcept
    {
        const auto own = words.own[(size_t) (band % bandsPerGroup)];
        const auto transposition = isEmpty (own) ? valueOf (words.master) : valueOf (own);
        const auto direct = words.direct[(size_t) band];

        if (! isEmpty (direct))
            return { valueOf (direct), transposition };

        const auto semitones = 12.0f * (float) (band % bandsPerGroup) + (band < bandsPerGroup ? 0.0f : transposition);
        return { valueOf (words.fundamental) * std::exp2 (semitones / 12.0f), transposition };
    }

    std::atomic<Word> fundamentalWord { 0 }, masterWord { 0 };
    std::array<std::atomic<Word>, bandsPerGroup> ownWord {};
    std::array<std::atomic<Word>, numBands> directWord {};
    std::atomic<std::uint32_t> groupsStarted { 0 }, groupsEnded { 0 };

    static_assert (std::atomic<Word>::is_always_lock_free, "the audio thread changes the words");
};
