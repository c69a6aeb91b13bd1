// Saving, restoring and upgrading the processor's state blob.
#include "processor/PluginProcessor.h"

#include "processor/KovuIdentifiers.h"
#include "processor/SaveDataHelpers.h"
#include "zarq/core/SharedValueTreeLock.h"

#include <cmath>

namespace
{
const juce::String stateRootTag (stateRootIdt.toString());

// The product version as the build states it (the project's version in CMake).
const juce::String productVersion (JucePlugin_VersionString);

// Documents nest four levels deep; anything far deeper is not ours, and the
// framework's recursive parser must never see it.
constexpr int maximumNestingDepth = 64;

/** Whether the framework's XML parser can be trusted with a text: nesting
    no deeper than our documents ever are (the parser recurses per element),
    and no processing instruction ("<?...?>") once the first element has
    begun, inside or between tags (the parser loops forever on some of them).
    Works on the bytes: every character it looks for is ASCII. */
bool isSafeToParse (const char* text, size_t length)
{
    int depth = 0;
    bool insideDocument = false;
    size_t i = 0;

    while (i < length)
    {
        if (text[i++] != '<' || i >= length)
            continue;

        const auto first = text[i];

        if (first == '?')
        {
            if (insideDocument)
                return false;
        }
        else if (first == '/')
        {
            depth = juce::jmax (0, depth - 1);
        }
        else if (first != '!')
        {
            insideDocument = true;

            // Walk to the end of the tag, skipping quoted attribute values.
            char quote = 0, previous = 0;

            while (i < length && (quote != 0 || text[i] != '>'))
            {
                if (text[i] == '<' && i + 1 < length && text[i + 1] == '?')
                    return false;

                if (quote != 0 && text[i] == quote)
                    quote = 0;
                else if (quote == 0 && (text[i] == '"' || text[i] == '\''))
                    quote = text[i];

                previous = text[i++];
            }

            if (previous != '/' && ++depth > maximumNestingDepth)
                return false;
        }
    }

    return true;
}

/** Parses UTF-8 bytes as an XML document. Bytes that are not valid UTF-8, and
    documents nested deeper than ours ever are, are refused before the
    framework's parser (which walks characters by their lead bytes and
    recurses per element) sees them. */
std::unique_ptr<juce::XmlElement> parseText (const char* bytes, int length)
{
    if (length <= 0
        || ! juce::CharPointer_UTF8::isValidString (bytes, length)
        || ! isSafeToParse (bytes, (size_t) length))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (bytes, length));
}

/** The framework's binary XML wrapper first, then plain UTF-8 text up to the
    first zero byte. Both texts are checked for nesting before the framework's
    recursive parser sees them. */
std::unique_ptr<juce::XmlElement> parseState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return nullptr;

    // A private copy: the host's buffer is only read once.
    const juce::MemoryBlock copy (data, (size_t) sizeInBytes);
    const auto* bytes = static_cast<const char*> (copy.getData());
    const auto size = (int) copy.getSize();

    constexpr juce::uint32 binaryXmlMagic = 0x21324356;

    if (size > 8 && juce::ByteOrder::littleEndianInt (bytes) == binaryXmlMagic)
    {
        const auto stored = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (stored > 0)
            if (auto xml = parseText (bytes + 8, juce::jmin (size - 8, stored)))
                return xml;
    }

    int length = 0;

    while (length < size && bytes[length] != 0)
        ++length;

    return parseText (bytes, length);
}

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
void sanitiseParameterTree (juce::ValueTree& restored, const juce::ValueTree& current,
                            juce::AudioProcessorValueTreeState& parameters)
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

/** Drops band frequencies and transpositions that are not finite numbers (or
    not positive, for frequencies) from a restored "PluginState" tree, so that
    the live values stay. */
void sanitisePluginState (juce::ValueTree& restored)
{
    auto subFilters = restored.getChildWithName (subFiltersTreeIdt);

    for (auto band : subFilters)
    {
        double number = 0.0;

        if (band.hasProperty (frequencyIdt) && ! (isFiniteNumber (band[frequencyIdt], number) && number > 0.0))
            band.removeProperty (frequencyIdt, nullptr);

        if (band.hasProperty (transpositionIdt) && ! isFiniteNumber (band[transpositionIdt], number))
            band.removeProperty (transpositionIdt, nullptr);
    }

    for (const auto& name : { ioSpectrumIdt, inputSpectrumIdt, overviewIdt, viewFilterIdt, soloBandIdt })
    {
        double number = 0.0;

        if (restored.hasProperty (name) && ! isFiniteNumber (restored[name], number))
            restored.removeProperty (name, nullptr);
    }
}
} // namespace

void KovuAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root (stateRootTag);

    const auto parameters = parameterState.copyState();

    if (parameters.isValid())
        if (auto xml = parameters.createXml())
            root.addChildElement (xml.release());

    {
        // The editor's bindings write "PluginState" on the message thread.
        const zarq::SharedValueTreeLock::ScopedLock treeLock (zarq::SharedValueTreeLock::get());

        if (pluginState.isValid())
            if (auto xml = pluginState.createXml())
                root.addChildElement (xml.release());
    }

    root.setAttribute (zarq::saveDataVersionNumberIdt, productVersion);

    juce::MemoryOutputStream stream (destData, false);
    root.writeTo (stream);
}

void KovuAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto root = parseState (data, sizeInBytes);

    if (root == nullptr)
        return;

    // Restoring writes "PluginState" on the host's thread while the editor's
    // bindings listen to it and write it on the message thread.
    const zarq::SharedValueTreeLock::ScopedLock treeLock (zarq::SharedValueTreeLock::get());

    if (zarq::compareSaveDataVersionNumber (root.get(), "1.0", ".0") == 3)
        upgradeLegacyState (*root);

    if (root->getTagName() != stateRootTag)
        return;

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
            sanitisePluginState (restored);
            zarq::ValueTreeHelpers::copyOnlyExistingPropertiesAndChildren (restored, pluginState, false);
            break;
        }
    }
}

void KovuAudioProcessor::upgradeLegacyState (juce::XmlElement& root)
{
    auto subFilters = pluginState.getChildWithName (subFiltersTreeIdt);

    // Takes the first child whose "id" is exactly the given text, hands its
    // "value" to the function and removes the child.
    auto moveValue = [&root] (const juce::String& id, auto&& apply)
    {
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

    auto setBandProperty = [&subFilters] (int band, const juce::Identifier& property)
    {
        return [&subFilters, band, property] (const juce::String& value)
        {
            const auto number = value.getDoubleValue();
            auto child = subFilters.getChild (band);

            if (child.isValid() && std::isfinite (number) && (property != frequencyIdt || number > 0.0))
                child.setProperty (property, number, nullptr);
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

    moveValue ("bothSpectrum", [this] (const juce::String& value)
               { pluginState.setProperty (ioSpectrumIdt, value.getDoubleValue() > 0.5, nullptr); });

    moveValue ("viewFilter", [this] (const juce::String& value)
               { pluginState.setProperty (viewFilterIdt, value.getIntValue(), nullptr); });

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
    parameterState.replaceState (copy);
}
