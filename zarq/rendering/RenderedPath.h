#pragma once

#include "zarq/rendering/RenderProperties.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zarq
{
/** A path for the line drawer, with the ways to draw it. Its coordinates are
    whole pixels of the drawer's OpenGL drawing area, origin top-left, y
    downwards; the render thread converts it to vertices once per new set
    (and keeps them apart: a published path is never changed). */
struct RenderedPath
{
    RenderedPath (juce::Path pathToDraw,
                  GLDraw::Primitive primitive,
                  GLDraw::DataSource source,
                  juce::Colour colour,
                  float flatteningTolerance,
                  float thickness);

    RenderedPath (RenderedPath&&) = default;
    RenderedPath& operator= (RenderedPath&&) = default;

    void addRenderMethod (GLDraw::Primitive primitive, GLDraw::DataSource source, juce::Colour colour, float thickness);

    std::vector<RenderProperties> renderMethods;
    juce::Path path;
    float tolerance = 1.0f;
};
} // namespace zarq
