#pragma once

#include "zarq/rendering/CachedImageComponent.h"
#include "zarq/rendering/RenderedPath.h"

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

    A published set is shared and never changed: the lock between producer
    and render thread guards only which set is the published one, and the
    render thread converts and draws its own reference to it outside the lock.

    The lines are smoothed by multisampling: when the frame buffer drawn into
    has no samples of its own, the drawer draws them, whenever they change,
    into a multisampled buffer of its own, resolves it into a picture of its
    area and lays that picture over the frame. */
class OpenGLLineDrawer : public CachedImageComponent<juce::Component, true, OpenGLLineDrawer>
{
public:
    using PathSet = std::vector<RenderedPath>;

    /** A path's vertices: consecutive (x, y) pairs of 32-bit floats in device
        coordinates, and how many pairs. */
    struct Vertices
    {
        juce::MemoryBlock data;
        int count = 0;
    };

    OpenGLLineDrawer();
    ~OpenGLLineDrawer() override;

    /** Adds a path to the set being built. Producer thread only. */
    void pushPath (RenderedPath&& path);

    /** Makes the set being built the one drawn from the next frame on and
        lets the previous one go. Producer thread; holds the paths lock only
        to swap the two sets. */
    void publishPaths();

    /** Drops the published set and the one being built. Producer thread. */
    void clearPaths();

    /** Drops the published set only: nothing is drawn until the next one.
        Any thread. */
    void clearPublishedPaths();

    /** The set published last; null when none is. Any thread. */
    std::shared_ptr<const PathSet> getPublishedPaths() const;

    /** The vertices of the set the last frame drew, path by path. Render
        thread. */
    const std::vector<Vertices>& getDrawnVertices() const noexcept { return drawnVertices; }

    /** The drawers' program in a context: one for all of them, freed with
        the context. Render thread, the context active. */
    static GLuint getSharedProgram (juce::OpenGLContext& openGLContext);

    /** Makes the program and draws a short line with it as a drawer draws,
        so that the driver compiles what the first lines need now (software
        drivers compile at the first use of each drawing state, for longer
        than a frame should take). For a new context, before any drawer
        draws. Render thread. */
    static void compileForContext (juce::OpenGLContext& openGLContext);

    void cachedNewOpenGLContextCreated() override;
    void cachedOpenGLContextClosing() override;

    /** One frame's drawing; render thread. */
    void renderLines();

    /** The set or the area changed since the lines were last drawn into the
        drawer's picture: prepareOpenGL() converts the set and draws that
        picture ahead of the frame's drawing. Render thread. */
    bool wantsPreparation() override;
    void prepareOpenGL() override;

    /** The area the drawer draws into: its own, cut to its clip unless it
        paints unclipped. Render thread. */
    juce::Rectangle<int> getComposedArea() override;

    /** A set handed over or dropped, or a set whose conversion a frame that
        drew nothing of the drawer left for later, has not been drawn yet. */
    bool hasUndrawnChange() const override { return pathsChanged.load() || verticesStale.load(); }

    /** The samples per pixel of the drawer's own buffer. */
    static constexpr int multisampleCount = 4;

    size_t reservedVertices = 0;

    /** Guards publishedPaths and the raising and taking of pathsChanged. */
    mutable juce::SpinLock pathsLock;
    std::atomic<bool> pathsChanged { false };

    /** The set being built; producer thread. */
    PathSet pendingPaths;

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
    /** Where the drawer draws in the current frame: its area in target
        pixels (origin bottom-left), the surface it lies in, and its area
        with the origin at the top. */
    struct Areas
    {
        juce::Rectangle<int> area, master, draw;
    };

    Areas currentAreas();

    /** Keeps the areas; true when they differ from those kept before. */
    bool takeAreas (const Areas& areas);

    /** Takes a newly published set, if there is one, as the set to draw;
        true when it did. Render thread. */
    bool takePublishedPaths();

    /** Converts every path of the set drawn. Render thread. */
    void convertDrawnPaths();

    void rebuildVertices (const RenderedPath& path, Vertices& converted);

    /** Draws the set drawn into the bound frame buffer and viewport with the
        blending set, rows turned over when rowDirection is -1. */
    void drawPaths (float rowDirection);

    /** Draws the set drawn, multisampled, into linesImage. */
    void drawLinesImage (juce::Rectangle<int> area);

    /** Gives the buffers the size of area; false when the driver offers no
        multisampling. */
    bool prepareMultisampleBuffers (juce::Rectangle<int> area);

    void releaseMultisampleBuffers();
    void forgetMultisampleBuffers();

    // The published set; under pathsLock.
    std::shared_ptr<const PathSet> publishedPaths;

    // The set the render thread draws and its vertices; render thread.
    std::shared_ptr<const PathSet> drawnPaths;
    std::vector<Vertices> drawnVertices;

    // Set when a frame that drew nothing of the drawer left a new area's
    // conversion for later.
    std::atomic<bool> verticesStale { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLLineDrawer)
};
} // namespace zarq
