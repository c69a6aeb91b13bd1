/*
 * Builds a path for the line drawer together with its first way of drawing; addRenderMethod
 * appends further ways, each one a RenderProperties entry kept in the order it was added.
 */
#include "zarq/rendering/RenderedPath.h"

#include <utility>

namespace zarq
{
RenderedPath::RenderedPath (juce::Path pathToDraw,
                            GLDraw::Primitive primitive,
                            GLDraw::DataSource source,
                            juce::Colour colour,
                            float flatteningTolerance,
                            float thickness)
    : path (std::move (pathToDraw)),
      tolerance (flatteningTolerance)
{
    // The constructor's own drawing settings simply become the first entry of renderMethods.
    addRenderMethod (primitive, source, colour, thickness);
}

void RenderedPath::addRenderMethod (GLDraw::Primitive primitive, GLDraw::DataSource source, juce::Colour colour, float thickness)
{
    renderMethods.push_back ({ primitive, source, colour, thickness });
}
} // namespace zarq
