// libFuzzer target: feeds arbitrary bytes to the preset root-tag check that
// the toolbar runs on every preset file before anything else reads it. The
// check must end, without a crash, on any input, and accept exactly the
// documents the state reader reads into a tree whose root is one of the
// listed tags (the check reads them without making the tree).
#include "FuzzTarget.h"
#include "zarq/core/SafeXml.h"
#include "zarq/toolbar/PresetFiles.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const juce::String tags ("kovuState,KOVU");

    const auto accepted = zarq::PresetFiles::isAcceptedDocument (tags, data, size);

    if (size > zarq::PresetFiles::maximumPresetBytes)
    {
        check (! accepted);
        return 0;
    }

    const auto xml = zarq::SafeXml::parseDocument (data, (int) size);
    check (accepted == (xml != nullptr && (xml->getTagName() == "kovuState" || xml->getTagName() == "KOVU")));
    check (zarq::SafeXml::readRootTag (data, (int) size) == (xml != nullptr ? xml->getTagName() : juce::String()));
    return 0;
}
