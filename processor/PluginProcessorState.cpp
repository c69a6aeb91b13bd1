// Saving, restoring and upgrading the processor's state blob.
#include "processor/PluginProcessor.h"

#include "processor/KovuIdentifiers.h"
#include "processor/SaveDataHelpers.h"
#include "zarq/core/SafeXml.h"
#include "zarq/core/SharedValueTreeLock.h"

#include <cmath>

namespace
{
const juce::String stateRootTag (stateRootIdt.toString());

// The product version as the build states it (the project's version in CMake).
const juce::String productVersion (JucePlugin_VersionString);

bool isFiniteNumber (const juce::var& value, double& number)
{
    if (value.isString())
    {
        const auto text = value.toString().trim();

        if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE"))
            return false;
    }
    else if (! (value.isDouble() || value.isInt() || value.isInt64() || value.isBool()))
    {
        return false;
    }

    number = (double) value;
    return std::isfinite (number);
}

/** Keeps only usable parameter values in a restored parameter tree: a value
    that is not a finite number keeps the current one, and every value is
    clamped into its parameter's range. */
void sanitiseParameterTree (juce::ValueTree& restored, const juce::ValueTree& current, juce::AudioProcessorValueTreeState& parameters)
{
    const juce::Identifier valueIdt ("value");

    for (auto child : restored)
    {
        const auto id = child[zarq::ValueTreeHelpers::apvtsIDIdt].toString();
        auto* parameter = parameters.getParameter (id);

        if (parameter == nullptr || ! child.hasProperty (valueIdt))
            continue;

        double number = 0.0;

        if (! isFiniteNumber (child[valueIdt], number))
        {
            child.setProperty (valueIdt, current.getChildWithProperty (zarq::ValueTreeHelpers::apvtsIDIdt, id)[valueIdt], nullptr);
            continue;
        }

        const auto& range = parameter->getNormalisableRange();
        child.setProperty (valueIdt, juce::jlimit ((double) range.start, (double) range.end, number), nullptr);
    }
}

/** What a restored band property may hold: a frequency must be positive and
    finite as the filters' single precision sees it; a transposition is
    clamped into the transposition parameter's range (a band further away
    would be tuned to no audible or even finite frequency). False drops the
    value, so that the live one stays. */
bool restorableBandValue (const juce::Identifier& property, const juce::var& value, const juce::NormalisableRange<float>& transpositionRange, double& number)
{
    if (! isFiniteNumber (value, number))
        return false;

    if (property == frequencyIdt)
        return number > 0.0 && std::isfinite ((float) number);

    if (property == transpositionIdt)
        number = juce::jlimit ((double) transpositionRange.start, (double) transpositionRange.end, number);

    return true;
}

/** Takes the band frequencies and transpositions a restored "PluginState"
    holds into bands, as the copy into the live tree takes them (a later band
    list overrides an earlier); with live given, what live holds for those
    bands instead. */
template <typename RestoredBands>
void collectRestoredBands (const juce::ValueTree& restored, const juce::OwnedArray<juce::Identifier>& bandTypes, RestoredBands& bands, const DrumTuning::Snapshot* live = nullptr)
{
    constexpr auto bandsPerGroup = ParameterIDs::bandsPerGroup;

    for (const auto& subFilters : restored)
    {
        if (subFilters.getType() != subFiltersTreeIdt)
            continue;

        for (int m = 0; m < bandTypes.size() && m < ParameterIDs::numBands; ++m)
        {
            const auto band = subFilters.getChildWithName (*bandTypes[m]);

            if (band.hasProperty (frequencyIdt))
                bands.frequency[(size_t) m] = live != nullptr ? live->frequency[(size_t) m] : (double) band[frequencyIdt];

            if (const auto g = (size_t) (m - bandsPerGroup); m >= bandsPerGroup && band.hasProperty (transpositionIdt))
                bands.transposition[g] = live != nullptr ? live->transposition[g] : (double) band[transpositionIdt];
        }
    }
}

/** The numbers of "PluginState" besides the bands' and the ranges they are
    restored within: the three switches, the band pair the normal layout
    shows, and the soloed band (-1 for none). Readers take them as int or
    bool, and compute with them (the pair's index is the number minus one). */
struct PluginStateNumber
{
    juce::Identifier name;
    double lowest, highest;
};

const PluginStateNumber pluginStateNumbers[] {
    { ioSpectrumIdt, 0.0, 1.0 },
    { inputSpectrumIdt, 0.0, 1.0 },
    { overviewIdt, 0.0, 1.0 },
    { viewFilterIdt, 1.0, (double) ParameterIDs::bandsPerGroup },
    { soloBandIdt, -1.0, 2.0 * ParameterIDs::bandsPerGroup - 1.0 },
};

/** Keeps only usable band frequencies and transpositions in a restored
    "PluginState" tree (see restorableBandValue), and its other numbers only
    within their ranges (pluginStateNumbers): any other value is dropped, so
    that the live one stays. */
void sanitisePluginState (juce::ValueTree& restored, const juce::NormalisableRange<float>& transpositionRange)
{
    // Every band list is copied into the live one, not only the first.
    for (auto subFilters : restored)
    {
        if (subFilters.getType() != subFiltersTreeIdt)
            continue;

        for (auto band : subFilters)
        {
            for (const auto& property : { frequencyIdt, transpositionIdt })
            {
                double number = 0.0;

                if (! band.hasProperty (property))
                    continue;

                if (restorableBandValue (property, band[property], transpositionRange, number))
                    band.setProperty (property, number, nullptr);
                else
                    band.removeProperty (property, nullptr);
            }
        }
    }

    for (const auto& [name, lowest, highest] : pluginStateNumbers)
    {
        double number = 0.0;

        if (restored.hasProperty (name) && ! (isFiniteNumber (restored[name], number) && number >= lowest && number <= highest))
            restored.removeProperty (name, nullptr);
    }
}
} // namespace

void KovuAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root (stateRootTag);

    // A save is one moment outside any restore, which holds this lock from its
    // first change to its last; the editor's bindings write "PluginState" on the
    // message thread under it too.
    const zarq::SharedValueTreeLock::ScopedLock treeLock (zarq::SharedValueTreeLock::get());

    // One moment's tuning: the parameters saved show what the bands play.
    const auto bandsPlay = tuning.snapshot();
    auto parameters = parameterState.copyState();

    for (const auto& [id, value] : { std::pair (ParameterIDs::tuneFreq, bandsPlay.fundamental),
                                     std::pair (ParameterIDs::masterTransposition, bandsPlay.masterTransposition) })
    {
        auto child = parameters.getChildWithProperty (zarq::ValueTreeHelpers::apvtsIDIdt, id);

        if (child.isValid())
            child.setProperty ("value", value, nullptr);
    }

    if (parameters.isValid())
        if (auto xml = parameters.createXml())
            root.addChildElement (xml.release());

    mirrorBands (bandsPlay);

    if (pluginState.isValid())
        if (auto xml = pluginState.createXml())
            root.addChildElement (xml.release());

    root.setAttribute (zarq::saveDataVersionNumberIdt, productVersion);

    juce::MemoryOutputStream stream (destData, false);
    root.writeTo (stream);
}

void KovuAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto root = zarq::SafeXml::parseDocument (data, sizeInBytes);

    if (root == nullptr)
        return;

    // Restoring writes "PluginState" on the host's thread while the editor's
    // bindings listen to it and write it on the message thread.
    const zarq::SharedValueTreeLock::ScopedLock treeLock (zarq::SharedValueTreeLock::get());
    const juce::ScopedValueSetter<bool> restoring (restoringState, true);

    // The band frequencies and transpositions the document holds, applied with
    // the tuning once everything else is in place.
    RestoredBands restoredBands;
    const auto live = tuning.snapshot();
    const auto legacy = zarq::compareSaveDataVersionNumber (root.get(), "1.0", ".0") == 3;

    if (legacy)
        upgradeLegacyState (*root, restoredBands);

    if (root->getTagName() != stateRootTag)
    {
        // An older bare parameter tree was restored above; any other document changed nothing.
        if (legacy)
            restoreBands (restoredBands);

        return;
    }

    const auto* parameterXml = root->getChildByName (parameterState.state.getType().toString());

    if (parameterXml == nullptr)
        for (auto* child : root->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (parameterState.state.getType().toString()))
                parameterXml = child;

    restoreParameterTree (parameterXml != nullptr ? juce::ValueTree::fromXml (*parameterXml) : juce::ValueTree());

    for (auto* child : root->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase (pluginState.getType().toString()))
        {
            auto restored = juce::ValueTree::fromXml (*child);

            // A value the state holds but that is unusable keeps the band where it is.
            collectRestoredBands (restored, bandTreeTypes, restoredBands, &live);

            sanitisePluginState (restored, parameterState.getParameterRange (ParameterIDs::bandParameterID (true, 0, ParameterIDs::BandField::transposition)));
            {
                // The band children are restored with the tuning below.
                const juce::ScopedValueSetter<bool> mirroring (mirroringBands, true);
                zarq::ValueTreeHelpers::copyOnlyExistingPropertiesAndChildren (restored, pluginState, false);
            }
            collectRestoredBands (restored, bandTreeTypes, restoredBands);
            restoreBands (restoredBands);
            return;
        }
    }

    restoreBands (restoredBands);
}

void KovuAudioProcessor::restoreBands (const RestoredBands& restored)
{
    // The parameters restored above hold the state's tuning unless a host
    // changed them since (their callbacks left the tuning to this group).
    const auto parameter = [this] (const juce::String& id) { return parameterState.getRawParameterValue (id)->load(); };
    const auto restoredValue = [this] (const juce::String& id) -> std::optional<float> {
        const auto child = restoredParameters.getChildWithProperty (zarq::ValueTreeHelpers::apvtsIDIdt, id);
        double number = 0.0;
        return child.isValid() && isFiniteNumber (child["value"], number) ? std::optional<float> ((float) number) : std::nullopt;
    };
    const auto current = tuning.snapshot();

    DrumTuning::Restored group;
    group.fundamental = restoredValue (ParameterIDs::tuneFreq).value_or (current.fundamental);
    group.masterTransposition = restoredValue (ParameterIDs::masterTransposition).value_or (current.masterTransposition);

    for (int i = 0; i < bandsPerGroup; ++i)
    {
        // A restored band transposition already holds what the band's own
        // parameter and the master made of it when the state was saved; the
        // parameter's own value, reported again by the host, is no change. A
        // state without one gives the parameter's, or the band follows the
        // state's master.
        const auto id = ParameterIDs::bandParameterID (true, i, ParameterIDs::BandField::transposition);
        heardBandTransposition[(size_t) i] = parameter (id);

        if (const auto& held = restored.transposition[(size_t) i])
            group.transposition[(size_t) i] = (float) *held;
        else
            group.transposition[(size_t) i] = restoredValue (id);
    }

    for (size_t m = 0; m < restored.frequency.size(); ++m)
        if (restored.frequency[m].has_value())
            group.frequency[m] = (float) *restored.frequency[m];

    tuning.restore (group);

    // A host that changed the tuning while the state was restored changed it
    // after the whole state: every band follows it.
    tuning.setFundamental (parameter (ParameterIDs::tuneFreq));
    tuning.setMasterTransposition (parameter (ParameterIDs::masterTransposition));

    mirrorBands (tuning.snapshot(), restored.frequency);
}

void KovuAudioProcessor::upgradeLegacyState (juce::XmlElement& root, RestoredBands& restoredBands)
{
    auto subFilters = pluginState.getChildWithName (subFiltersTreeIdt);

    // The band values are restored with the tuning (restoreBands), not as edits.
    const juce::ScopedValueSetter<bool> mirroring (mirroringBands, true);

    // Takes the first child whose "id" is exactly the given text, hands its
    // "value" to the function and removes the child.
    auto moveValue = [&root] (const juce::String& id, auto&& apply) {
        for (auto* child : root.getChildIterator())
        {
            if (child->getStringAttribute ("id") == id)
            {
                apply (child->getStringAttribute ("value"));
                root.removeChildElement (child, true);
                return;
            }
        }
    };

    const auto transpositionRange = parameterState.getParameterRange (ParameterIDs::bandParameterID (true, 0, ParameterIDs::BandField::transposition));

    auto setBandProperty = [&subFilters, &transpositionRange, &restoredBands] (int band, const juce::Identifier& property) {
        return [&subFilters, &transpositionRange, &restoredBands, band, property] (const juce::String& value) {
            double number = 0.0;
            auto child = subFilters.getChild (band);

            if (! child.isValid() || ! restorableBandValue (property, value, transpositionRange, number))
                return;

            child.setProperty (property, number, nullptr);

            if (property == frequencyIdt)
                restoredBands.frequency[(size_t) band] = number;
            else
                restoredBands.transposition[(size_t) (band - bandsPerGroup)] = number;
        };
    };

    for (int i = 0; i < bandsPerGroup; ++i)
    {
        // Older versions kept the band frequencies as parameters as well.
        moveValue (ParameterIDs::bandPrefix (false) + "Frequency" + juce::String (i), setBandProperty (i, frequencyIdt));
        moveValue (ParameterIDs::bandPrefix (true) + "Frequency" + juce::String (i), setBandProperty (bandsPerGroup + i, frequencyIdt));
        moveValue (ParameterIDs::bandParameterID (true, i, ParameterIDs::BandField::transposition),
                   setBandProperty (bandsPerGroup + i, transpositionIdt));
    }

    moveValue ("bothSpectrum", [this] (const juce::String& value) { pluginState.setProperty (ioSpectrumIdt, value.getDoubleValue() > 0.5, nullptr); });

    // The band pair as a whole number, only when it names one of the pairs.
    moveValue ("viewFilter", [this] (const juce::String& value) {
        const auto pair = value.getDoubleValue();

        if (pair >= 1.0 && pair < bandsPerGroup + 1.0)
            pluginState.setProperty (viewFilterIdt, (int) pair, nullptr);
    });

    restoreParameterTree (juce::ValueTree::fromXml (root));
}

void KovuAudioProcessor::restoreParameterTree (const juce::ValueTree& restoredTree)
{
    // Only usable values of parameters we have, over a copy of the live tree,
    // so that parameters missing from the restored tree keep their values.
    auto restored = restoredTree.createCopy();
    auto copy = parameterState.copyState();
    sanitiseParameterTree (restored, copy, parameterState);
    zarq::ValueTreeHelpers::copyOnlyExistingPropertiesAndChildren (restored, copy, true);
    restoredParameters = restored;
    parameterState.replaceState (copy);
}
