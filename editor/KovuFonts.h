#pragma once

#include <juce_graphics/juce_graphics.h>

#include "BinaryData.h"

// The product's three faces, made from embedded TrueType data. Each unit that
// includes this header has its own copies. They are built on first use, not
// while the plug-in is being loaded: the framework's font and string machinery
// is not ready during static initialisation.
namespace
{
enum class EmbeddedFace
{
    din,
    myriadBold,
    myriadRegular
};

template <EmbeddedFace face>
const juce::Font& embeddedFont()
{
    static const juce::Font font = [] {
        const char* data = nullptr;
        int size = 0;

        switch (face)
        {
            case EmbeddedFace::din:
                data = KalvoBinaryData::RobotoCondensedBold_ttf;
                size = KalvoBinaryData::RobotoCondensedBold_ttfSize;
                break;
            case EmbeddedFace::myriadBold:
                data = KalvoBinaryData::OpenSansBold_ttf;
                size = KalvoBinaryData::OpenSansBold_ttfSize;
                break;
            case EmbeddedFace::myriadRegular:
                data = KalvoBinaryData::OpenSansRegular_ttf;
                size = KalvoBinaryData::OpenSansRegular_ttfSize;
                break;
        }

        return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
    }();

    return font;
}

/** A font constant that turns into the embedded font when used. */
struct EmbeddedFontConstant
{
    const juce::Font& (*get)();

    operator const juce::Font&() const { return get(); }
    const juce::Font* operator->() const { return &get(); }
};

constexpr EmbeddedFontConstant dinFont { &embeddedFont<EmbeddedFace::din> };
constexpr EmbeddedFontConstant myriadBoldFont { &embeddedFont<EmbeddedFace::myriadBold> };
constexpr EmbeddedFontConstant myriadRegularFont { &embeddedFont<EmbeddedFace::myriadRegular> };
} // namespace
