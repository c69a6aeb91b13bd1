#pragma once

#include <juce_graphics/juce_graphics.h>

#include "BinaryData.h"

// The product's three faces, made from embedded TrueType data. Each unit that
// includes this header builds its own copies when the plug-in is loaded.
namespace
{
inline juce::Font makeEmbeddedFont (const char* data, int size)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
}

const juce::Font dinFont = makeEmbeddedFont (BinaryData::RobotoCondensedBold_ttf,
                                             BinaryData::RobotoCondensedBold_ttfSize);
const juce::Font myriadBoldFont = makeEmbeddedFont (BinaryData::OpenSansBold_ttf,
                                                    BinaryData::OpenSansBold_ttfSize);
const juce::Font myriadRegularFont = makeEmbeddedFont (BinaryData::OpenSansRegular_ttf,
                                                       BinaryData::OpenSansRegular_ttfSize);
} // namespace
