#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace zarq
{
namespace Versions
{
/** Compares two dotted version texts field by field ("1.10.0" against "1.9.0").
    Returns 1 when equal, 2 when the first is newer, 3 when it is older. A
    missing field counts as older than a present one. */
int compareRecurs (const juce::String& first, const juce::String& second);
} // namespace Versions

/** Compares an element's "SaveDataVersionNumber" with version + suffix:
    1 equal, 2 stored newer, 3 stored older or missing. */
int compareSaveDataVersionNumber (juce::XmlElement* element, const juce::String& version, const juce::String& suffix);

namespace ValueTreeHelpers
{
/** Copies the source's values into the destination without adding anything:
    properties the destination lacks and children without a match are ignored.
    Children match by their "id" property, or by type. No undo manager. */
void copyOnlyExistingPropertiesAndChildren (const juce::ValueTree& source,
                                            juce::ValueTree& destination,
                                            bool matchChildrenById);
} // namespace ValueTreeHelpers
} // namespace zarq
