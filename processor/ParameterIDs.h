#pragma once

#include <juce_core/juce_core.h>

/** The host parameters' identifiers, in one place: the parameter layout, the
    processor, the editor, the toolbar and the tests all take them from here. */
namespace ParameterIDs
{
inline constexpr const char* inputGain = "inputGain";
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* tuneFreq = "tuneFreq";
inline constexpr const char* masterTransposition = "masterTransposition";
inline constexpr const char* highpassCutoff = "highpassCutoff";
inline constexpr const char* highpassSlope = "highpassSlope";
inline constexpr const char* lowpassCutoff = "lowpassCutoff";
inline constexpr const char* lowpassSlope = "lowpassSlope";

/** Bands per group: octave bands 0 to 7, then resonant-note bands 0 to 7. */
inline constexpr int bandsPerGroup = 8;
inline constexpr int numBands = 2 * bandsPerGroup;

/** Defaults that the processor's start-up state shares with the layout. */
inline constexpr float defaultFundamental = 80.0f; // "tuneFreq", hertz
inline constexpr float defaultTransposition = 7.0f; // resonant-note bands and the master, semitones

/** The per-band parameter kinds, in the order the layout adds them. */
enum class BandField
{
    q,
    gain,
    enable,
    transposition, // resonant-note bands only
    limiter,
    threshold,
    ratio,
    attack,
    hold,
    release
};

/** "octaveFilter" or "resonantNoteFilter". */
inline juce::String bandPrefix (bool resonant) { return resonant ? "resonantNoteFilter" : "octaveFilter"; }

/** The kind as it appears in the identifier: "Q", "Gain", "Enable", ... */
inline const char* bandFieldName (BandField field)
{
    switch (field)
    {
        case BandField::q:
            return "Q";
        case BandField::gain:
            return "Gain";
        case BandField::enable:
            return "Enable";
        case BandField::transposition:
            return "Transposition";
        case BandField::limiter:
            return "Limiter";
        case BandField::threshold:
            return "Threshold";
        case BandField::ratio:
            return "Ratio";
        case BandField::attack:
            return "Attack";
        case BandField::hold:
            return "Hold";
        case BandField::release:
            return "Release";
    }

    return "";
}

/** A band's parameter identifier by group, index within the group (0 to 7)
    and kind, e.g. ("octave", 0, gain) gives "octaveFilterGain0". */
inline juce::String bandParameterID (bool resonant, int indexInGroup, BandField field)
{
    return bandPrefix (resonant) + bandFieldName (field) + juce::String (indexInGroup);
}

/** The same by band number 0 to 15 (octave bands first). */
inline juce::String bandParameterID (int band, BandField field)
{
    return bandParameterID (band >= bandsPerGroup, band % bandsPerGroup, field);
}
} // namespace ParameterIDs
