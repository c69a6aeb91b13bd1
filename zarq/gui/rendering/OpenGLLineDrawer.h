#pragma once

#include "zarq/gui/rendering/CachedImageComponent.h"
#include "zarq/gui/rendering/RenderedPath.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <vector>

namespace zarq
{
/** Draws sets of paths (polylines such as response curves) straight with
    OpenGL, with its own shader program, as a cached component whose OpenGL
    drawing is the line drawing. A producer builds a set with pushPath() and
    hands it over with publishPaths(); the render thread converts each path to
    vertices once and draws the set every frame until the next one arrives.
    The software path shows nothing. */
class OpenGLLineDrawer : public CachedImageComponent<juce::Component, true, OpenGLLineDrawer>
{
public:
    OpenGLLineDrawer();
    ~OpenGLLineDrawer() override;

    /** Adds a path to the set being built. Producer thread only. */
    void pushPath (RenderedPath&& path);

    /** Makes the set being built the one drawn from the next frame on and
        deletes the previous set. Producer thread; waits for a frame that is
        drawing. */
    void publishPaths();

    /** Drops both sets. */
    void clearPaths();

    void cachedNewOpenGLContextCreated() override;
    void cachedOpenGLContextClosing() override;

    /** One frame's drawing; render thread. */
    void renderLines();

    size_t reservedVertices = 0;
    juce::SpinLock pathsLock;
    std::atomic<bool> pathsChanged { false };
    juce::OwnedArray<RenderedPath> pendingPaths;
    juce::OwnedArray<RenderedPath> activePaths;
    std::vector<juce::Point<float>> vertices;
    juce::Rectangle<int> drawArea;
    juce::Rectangle<int> masterArea;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint program = 0;
    GLint positionAttribute = -1;
    GLint colourUniform = -1;

private:
    void rebuildVertices (RenderedPath& path);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLLineDrawer)
};
} // namespace zarq
