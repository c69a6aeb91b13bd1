#pragma once

#include "zarq/gui/rendering/CachedImageComponent.h"
#include "zarq/gui/rendering/RenderedPath.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <vector>

namespace zarq
{
/** Draws sets of paths (polylines such as response curves) straight with
    OpenGL, with its own shader program, as a cached component whose OpenGL
    drawing is the line drawing. A producer builds a set with pushPath() and
    hands it over with publishPaths(); the render thread converts each path to
    vertices once and draws the set whenever the frame draws its area, until
    the next one arrives. The software path shows nothing.

    The lines are smoothed by multisampling: when the frame buffer drawn into
    has no samples of its own, the drawer draws them, whenever they change,
    into a multisampled buffer of its own, resolves it into a picture of its
    area and lays that picture over the frame. */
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

    /** The area the drawer draws into: its own, cut to its clip unless it
        paints unclipped. Render thread. */
    juce::Rectangle<int> getComposedArea() override;

    /** A set handed over or dropped (also by an owner that sets pathsChanged
        itself) has not been drawn yet. */
    bool hasUndrawnChange() const override { return pathsChanged.load(); }

    /** The samples per pixel of the drawer's own buffer. */
    static constexpr int multisampleCount = 4;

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

    // The drawer's own buffers of its area's size: multisampled, and
    // single-sampled for turning rows over; and the resolved picture of the
    // lines, premultiplied. Render thread.
    GLuint frameBuffers[2] {};
    GLuint colourBuffers[2] {};
    juce::Rectangle<int> bufferSize;
    std::shared_ptr<juce::OpenGLFrameBuffer> linesImage = std::make_shared<juce::OpenGLFrameBuffer>();
    bool linesReady = false;

private:
    void rebuildVertices (RenderedPath& path);

    /** Draws the active set into the bound frame buffer and viewport with the
        blending set, rows turned over when rowDirection is -1. Paths lock held. */
    void drawPaths (float rowDirection);

    /** Draws the active set, multisampled, into linesImage. Paths lock held. */
    void drawLinesImage (juce::Rectangle<int> area);

    /** Gives the buffers the size of area; false when the driver offers no
        multisampling. */
    bool prepareMultisampleBuffers (juce::Rectangle<int> area);

    void releaseMultisampleBuffers();
    void forgetMultisampleBuffers();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLLineDrawer)
};
} // namespace zarq
