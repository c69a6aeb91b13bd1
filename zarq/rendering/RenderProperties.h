#pragma once

#include "zarq/rendering/GLDraw.h"

#include <juce_graphics/juce_graphics.h>

namespace zarq
{
/** One way to draw a path. */
struct RenderProperties
{
    GLDraw::Primitive primitive = GLDraw::lineStrip;
    GLDraw::DataSource source = GLDraw::pathVertices;
    juce::Colour colour;
    /** The line width as a fraction of the device's aliased line-width range;
        0 is the thinnest line it offers, 1 the widest. */
    float thickness = 0.0f;
};
} // namespace zarq
