// libFuzzer target: feeds arbitrary bytes to the preset root-tag check that
// the toolbar runs on every preset file before anything else reads it. The
// check must end, without a crash, on any input, and accept only documents
// whose root is one of the listed tags.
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

    if (! zarq::PresetFiles::isAcceptedDocument (tags, data, size))
        return 0;

    const auto xml = zarq::SafeXml::parseDocument (data, (int) size);
    check (xml != nullptr);
    check (xml->getTagName() == "kovuState" || xml->getTagName() == "KOVU");
    return 0;
}
