#include "zarq/rendering/OpenGLLineDrawer.h"

#include "zarq/rendering/FrameRequests.h"
#include "zarq/rendering/OpenGLLineDrawerShaders.h"

#include <array>
#include <cmath>

namespace zarq
{
using namespace juce::gl;

namespace
{
constexpr size_t vertexHeadroom = 50;

GLuint compileShader (GLenum type, const char* text)
{
    const auto shader = glCreateShader (type);
    glShaderSource (shader, 1, &text, nullptr);
    glCompileShader (shader);
    return shader;
}

/** The drawers' program, one per context: software drivers compile a
    program's code for each drawing state at its first use there, which for
    the lines costs as much as many frames. */
struct SharedLineProgram : public juce::ReferenceCountedObject
{
    SharedLineProgram()
    {
        const auto vertexShader = compileShader (GL_VERTEX_SHADER, passThrough_vert);
        const auto fragmentShader = compileShader (GL_FRAGMENT_SHADER, plainColour_frag);

        program = glCreateProgram();
        glAttachShader (program, vertexShader);
        glAttachShader (program, fragmentShader);
        glLinkProgram (program);
        glDeleteShader (vertexShader);
        glDeleteShader (fragmentShader);
    }

    // Freed with the context's other objects, while it is current.
    ~SharedLineProgram() override { glDeleteProgram (program); }

    GLuint program = 0;
};

constexpr const char* sharedProgramName = "zarq::OpenGLLineDrawer program";

/** A multisampled buffer and a single-sampled one of the same size; false
    when either is incomplete. */
bool makeMultisampleBuffers (const juce::OpenGLExtensionFunctions& ext, GLuint (&frameBuffers)[2], GLuint (&colourBuffers)[2], int width, int height, int samples)
{
    auto complete = true;

    ext.glGenRenderbuffers (2, colourBuffers);
    ext.glGenFramebuffers (2, frameBuffers);

    for (int i = 0; i < 2; ++i)
    {
        ext.glBindRenderbuffer (GL_RENDERBUFFER, colourBuffers[i]);
        glRenderbufferStorageMultisample (GL_RENDERBUFFER, i == 0 ? samples : 0, GL_RGBA8, width, height);
        ext.glBindFramebuffer (GL_FRAMEBUFFER, frameBuffers[i]);
        ext.glFramebufferRenderbuffer (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffers[i]);
        complete = complete && ext.glCheckFramebufferStatus (GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    ext.glBindRenderbuffer (GL_RENDERBUFFER, 0);
    return complete;
}

/** Resolves the multisampled buffer through the single-sampled one into
    target, turning the rows over on the way. */
void resolveLines (const juce::OpenGLExtensionFunctions& ext, const GLuint (&frameBuffers)[2], GLuint target, int width, int height)
{
    const auto blit = [&ext, width, height] (GLuint from, GLuint to, bool flip) {
        ext.glBindFramebuffer (GL_READ_FRAMEBUFFER, from);
        ext.glBindFramebuffer (GL_DRAW_FRAMEBUFFER, to);
        glBlitFramebuffer (0, 0, width, height, 0, flip ? height : 0, width, flip ? 0 : height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    };

    blit (frameBuffers[0], frameBuffers[1], false);
    blit (frameBuffers[1], target, true);
}

/** Draws the vertices in the array buffer bound, with the program in use,
    once for each way of drawing them. */
void drawWithMethods (GLint colourUniform, int count, const std::vector<RenderProperties>& methods)
{
    for (const auto& method : methods)
    {
        GLfloat previousWidth = 1.0f;
        GLfloat widthRange[2] { 1.0f, 1.0f };
        glGetFloatv (GL_LINE_WIDTH, &previousWidth);
        glGetFloatv (GL_ALIASED_LINE_WIDTH_RANGE, widthRange);
        glLineWidth (widthRange[0] + (widthRange[1] - widthRange[0]) * method.thickness);
        glEnable (GL_LINE_SMOOTH);
        glUniform4f (colourUniform,
                     (float) method.colour.getRed() / 255.0f,
                     (float) method.colour.getGreen() / 255.0f,
                     (float) method.colour.getBlue() / 255.0f,
                     (float) method.colour.getAlpha() / 255.0f);
        glDrawArrays ((GLenum) method.primitive, 0, count);
        glLineWidth (previousWidth);
        glDisable (GL_LINE_SMOOTH);
    }
}

bool hasDrawableSegments (const juce::Path& path)
{
    for (juce::Path::Iterator element (path); element.next();)
    {
        switch (element.elementType)
        {
            case juce::Path::Iterator::lineTo:
            case juce::Path::Iterator::quadraticTo:
            case juce::Path::Iterator::cubicTo:
                return true;

            case juce::Path::Iterator::startNewSubPath:
            case juce::Path::Iterator::closePath:
            default:
                break;
        }
    }

    return false;
}
} // namespace

OpenGLLineDrawer::OpenGLLineDrawer()
{
    setInterceptsMouseClicks (false, false);
}

OpenGLLineDrawer::~OpenGLLineDrawer()
{
    auto* windowContext = context;
    leaveRendererTree();

    // The OpenGL objects belong to the render thread's context.
    if (windowContext != nullptr && (vertexArray != 0 || vertexBuffer != 0 || program != 0 || frameBuffers[0] != 0 || linesImage->getFrameBufferID() != 0))
    {
        windowContext->executeOnGLThread ([va = vertexArray,
                                           vb = vertexBuffer,
                                           pr = program,
                                           fb = std::array<GLuint, 2> { frameBuffers[0], frameBuffers[1] },
                                           rb = std::array<GLuint, 2> { colourBuffers[0], colourBuffers[1] },
                                           image = linesImage] (juce::OpenGLContext&) {
            image->release();
            glDeleteVertexArrays (1, &va);
            glDeleteBuffers (1, &vb);
            glDeleteProgram (pr);

            if (fb[0] != 0)
            {
                glDeleteFramebuffers (2, fb.data());
                glDeleteRenderbuffers (2, rb.data());
            }
        });
    }
}

void OpenGLLineDrawer::pushPath (RenderedPath&& path)
{
    pendingPaths.push_back (std::move (path));
}

void OpenGLLineDrawer::publishPaths()
{
    // The new set is made before the lock and the previous one let go after
    // it: the lock only swaps the two.
    auto set = std::make_shared<const PathSet> (std::move (pendingPaths));
    pendingPaths.clear();

    {
        const juce::SpinLock::ScopedLockType sl (pathsLock);
        std::swap (publishedPaths, set);
        pathsChanged = true;
    }

    set.reset();
    markContentChanged();
    FrameRequests::request();
}

void OpenGLLineDrawer::clearPaths()
{
    pendingPaths.clear();
    clearPublishedPaths();
    markContentChanged();
    FrameRequests::request();
}

void OpenGLLineDrawer::clearPublishedPaths()
{
    std::shared_ptr<const PathSet> dropped;

    {
        const juce::SpinLock::ScopedLockType sl (pathsLock);
        std::swap (publishedPaths, dropped);
        pathsChanged = true;
    }
}

std::shared_ptr<const OpenGLLineDrawer::PathSet> OpenGLLineDrawer::getPublishedPaths() const
{
    const juce::SpinLock::ScopedLockType sl (pathsLock);
    return publishedPaths;
}

bool OpenGLLineDrawer::takePublishedPaths()
{
    std::shared_ptr<const PathSet> taken;

    {
        const juce::SpinLock::ScopedLockType sl (pathsLock);

        if (! pathsChanged.exchange (false))
            return false;

        taken = publishedPaths;
    }

    // The set drawn so far is let go outside the lock.
    drawnPaths = std::move (taken);
    return true;
}

GLuint OpenGLLineDrawer::getSharedProgram (juce::OpenGLContext& openGLContext)
{
    auto* shared = dynamic_cast<SharedLineProgram*> (openGLContext.getAssociatedObject (sharedProgramName));

    if (shared == nullptr)
    {
        shared = new SharedLineProgram();
        openGLContext.setAssociatedObject (sharedProgramName, shared);
    }

    return shared->program;
}

void OpenGLLineDrawer::compileForContext (juce::OpenGLContext& openGLContext)
{
    const auto sharedProgram = getSharedProgram (openGLContext);

    GLint maxSamples = 0;
    glGetIntegerv (GL_MAX_SAMPLES, &maxSamples);

    if (sharedProgram == 0 || maxSamples < 2)
        return;

    // A short line drawn as the drawers draw theirs: into a multisampled
    // buffer, smoothed, blending premultiplied, then resolved. (Mesa's
    // software driver copies small areas by other means than large ones: the
    // buffers are larger than its tiles of 64 pixels.)
    constexpr int size = 300;
    auto& ext = openGLContext.extensions;
    const auto previousFrameBuffer = juce::OpenGLFrameBuffer::getCurrentFrameBufferTarget();
    GLuint frameBuffers[2] {}, colourBuffers[2] {};
    GLuint array = 0, buffer = 0;
    juce::OpenGLFrameBuffer picture;

    if (makeMultisampleBuffers (ext, frameBuffers, colourBuffers, size, size, juce::jmin ((GLint) multisampleCount, maxSamples))
        && picture.initialise (openGLContext, size, size))
    {
        const float line[] { -0.5f, -0.5f, 0.0f, 0.5f, 0.5f, -0.25f };

        glGenVertexArrays (1, &array);
        glGenBuffers (1, &buffer);
        glBindVertexArray (array);
        glBindBuffer (GL_ARRAY_BUFFER, buffer);
        glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) sizeof (line), line, GL_DYNAMIC_DRAW);

        glDisable (GL_SCISSOR_TEST);
        ext.glBindFramebuffer (GL_FRAMEBUFFER, frameBuffers[0]);
        glViewport (0, 0, size, size);
        glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
        glClear (GL_COLOR_BUFFER_BIT);
        glEnable (GL_BLEND);
        glBlendFuncSeparate (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram (sharedProgram);
        glUniform1f (glGetUniformLocation (sharedProgram, "rowDirection"), -1.0f);

        if (const auto position = glGetAttribLocation (sharedProgram, "posIn"); position >= 0)
        {
            glVertexAttribPointer ((GLuint) position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
            glEnableVertexAttribArray ((GLuint) position);
        }

        RenderProperties method;
        method.colour = juce::Colours::white;
        drawWithMethods (glGetUniformLocation (sharedProgram, "color"), 3, { method });
        glDisable (GL_BLEND);
        resolveLines (ext, frameBuffers, picture.getFrameBufferID(), size, size);

        // The driver compiles when it draws, which it may leave for later.
        glFinish();
    }

    glUseProgram (0);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindVertexArray (0);

    if (array != 0)
    {
        glDeleteBuffers (1, &buffer);
        glDeleteVertexArrays (1, &array);
    }

    glDeleteFramebuffers (2, frameBuffers);
    glDeleteRenderbuffers (2, colourBuffers);
    picture.release();
    ext.glBindFramebuffer (GL_FRAMEBUFFER, previousFrameBuffer);
}

void OpenGLLineDrawer::cachedNewOpenGLContextCreated()
{
    if (auto* current = juce::OpenGLContext::getCurrentContext())
        program = getSharedProgram (*current);

    glGenVertexArrays (1, &vertexArray);
    glGenBuffers (1, &vertexBuffer);
}

void OpenGLLineDrawer::cachedOpenGLContextClosing()
{
    // Called on the message thread when the drawer leaves the tree after the
    // context has gone: its objects went with the context, nothing to delete.
    // The program is the context's, freed with it.
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
    {
        glDeleteVertexArrays (1, &vertexArray);
        glDeleteBuffers (1, &vertexBuffer);
        releaseMultisampleBuffers();
    }

    forgetMultisampleBuffers();
    vertexArray = 0;
    vertexBuffer = 0;
    program = 0;
}

juce::Rectangle<int> OpenGLLineDrawer::getComposedArea()
{
    const auto targetBounds = getClipperBounds();

    if (isPaintingUnclipped())
        return targetBounds;

    const auto clip = parentClipper != nullptr ? parentClipper->getClipperBounds() : getClipperClipBounds();
    return targetBounds.getIntersection (clip);
}

OpenGLLineDrawer::Areas OpenGLLineDrawer::currentAreas()
{
    Areas areas;
    areas.area = getComposedArea();

    // The lines are placed in the surface the frame draws on, as every
    // target's area is (see WindowOpenGLContext::getSurfaceArea()).
    if (const auto surface = context->getSurfaceArea(); ! surface.isEmpty())
    {
        areas.master = surface;
    }
    else
    {
        const auto* current = juce::OpenGLContext::getCurrentContext();
        const auto renderingScale = current != nullptr ? (float) current->getRenderingScale() : 1.0f;
        const auto pixelScale = context->scaleFactor.load() * renderingScale;
        const auto masterBounds = master->getMasterBounds();
        areas.master = (juce::Rectangle<float> ((float) masterBounds.getWidth(), (float) masterBounds.getHeight()) * pixelScale)
                           .getSmallestIntegerContainer();
    }

    areas.draw = areas.area.withY (areas.master.getHeight() - areas.area.getY() - areas.area.getHeight());
    return areas;
}

bool OpenGLLineDrawer::takeAreas (const Areas& areas)
{
    const auto changed = areas.master != masterArea || areas.draw != drawArea;
    masterArea = areas.master;
    drawArea = areas.draw;
    return changed;
}

bool OpenGLLineDrawer::wantsPreparation()
{
    if (context == nullptr || master == nullptr || program == 0)
        return false;

    const auto areas = currentAreas();

    if (areas.area.isEmpty())
        return false;

    return pathsChanged.load() || verticesStale.load() || ! linesReady || bufferSize != areas.area.withZeroOrigin()
           || areas.master != masterArea || areas.draw != drawArea;
}

void OpenGLLineDrawer::prepareOpenGL()
{
    // The multisampled picture of the lines, which a frame then only lays.
    if (! wantsPreparation())
        return;

    const auto areas = currentAreas();
    const auto rebuild = takeAreas (areas);
    const auto newSet = takePublishedPaths();
    const auto convert = newSet || rebuild || verticesStale.exchange (false);

    GLint sampleBuffers = 0;
    glGetIntegerv (GL_SAMPLE_BUFFERS, &sampleBuffers);

    if (sampleBuffers == 0 && prepareMultisampleBuffers (areas.area))
    {
        if (convert || ! linesReady)
        {
            convertDrawnPaths();
            glViewport (0, 0, masterArea.getWidth(), masterArea.getHeight());
            drawLinesImage (areas.area);
            linesReady = true;
        }
    }
    else if (convert)
    {
        // Drawn straight into the frame: converted now, drawn then.
        convertDrawnPaths();
    }
}

void OpenGLLineDrawer::renderLines()
{
    // Without its program (it joined after the context was made) the drawer
    // has nothing to draw with.
    if (context == nullptr || master == nullptr || program == 0)
        return;

    const auto areas = currentAreas();
    const auto area = areas.area;
    const auto rebuild = takeAreas (areas);

    // Only the part of the area that the frame draws again may change.
    const auto beingRedrawn = context->getAreaBeingRedrawn();
    const auto limited = ! isPaintingUnclipped() || ! beingRedrawn.isEmpty();
    auto limit = isPaintingUnclipped() ? beingRedrawn : area;

    if (! beingRedrawn.isEmpty())
        limit = limit.getIntersection (beingRedrawn);

    if (limited && limit.isEmpty())
    {
        // Nothing of it is drawn now; a new set or area is still converted
        // next time.
        if (rebuild)
            verticesStale = true;

        return;
    }

    const auto newSet = takePublishedPaths();
    const auto stale = verticesStale.exchange (false);
    const auto convert = newSet || rebuild || stale;

    GLint sampleBuffers = 0;
    glGetIntegerv (GL_SAMPLE_BUFFERS, &sampleBuffers);

    if (limited)
    {
        glEnable (GL_SCISSOR_TEST);
        glScissor (limit.getX(), limit.getY(), limit.getWidth(), limit.getHeight());
    }

    if (sampleBuffers == 0 && limited && prepareMultisampleBuffers (area))
    {
        if (convert || ! linesReady)
        {
            convertDrawnPaths();
            drawLinesImage (area);
            linesReady = true;
        }

        // The lines' picture, premultiplied, over whatever lies beneath.
        glViewport (area.getX(), area.getY(), area.getWidth(), area.getHeight());
        context->openGLContext.extensions.glActiveTexture (GL_TEXTURE0);
        glBindTexture (GL_TEXTURE_2D, linesImage->getTextureID());
        const juce::Rectangle<int> imageArea (area.getWidth(), area.getHeight());
        context->openGLContext.copyTexture (imageArea, imageArea, imageArea.getWidth(), imageArea.getHeight(), false);
        glBindTexture (GL_TEXTURE_2D, 0);
    }
    else
    {
        if (convert)
            convertDrawnPaths();

        glEnable (GL_BLEND);
        glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawPaths (1.0f);
    }

    if (limited)
        glDisable (GL_SCISSOR_TEST);
}

void OpenGLLineDrawer::drawLinesImage (juce::Rectangle<int> area)
{
    const auto outer = juce::OpenGLFrameBuffer::getCurrentFrameBufferTarget();
    GLint viewport[4] {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    const auto scissored = glIsEnabled (GL_SCISSOR_TEST) != GL_FALSE;

    auto& ext = context->openGLContext.extensions;
    const juce::Rectangle<int> whole (area.getWidth(), area.getHeight());

    // The lines are drawn once into a cleared multisampled buffer, blending
    // premultiplied, and resolved into an image that every frame lays over
    // the picture: the same as blending them sample by sample over it, since
    // laying one premultiplied layer over another is linear in each sample.
    // The buffer holds the area upside down, as window surfaces store their
    // rows: the samples then fall on the lines as they do on a multisampled
    // window. The resolve cannot turn rows over; a single-sampled buffer
    // turns them on the way out.
    glDisable (GL_SCISSOR_TEST);
    ext.glBindFramebuffer (GL_FRAMEBUFFER, frameBuffers[0]);
    glViewport (viewport[0] - area.getX(), area.getBottom() - viewport[1] - viewport[3], viewport[2], viewport[3]);
    glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    glEnable (GL_BLEND);
    glBlendFuncSeparate (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawPaths (-1.0f);

    resolveLines (ext, frameBuffers, linesImage->getFrameBufferID(), whole.getWidth(), whole.getHeight());

    ext.glBindFramebuffer (GL_FRAMEBUFFER, outer);
    glViewport (viewport[0], viewport[1], viewport[2], viewport[3]);

    if (scissored)
        glEnable (GL_SCISSOR_TEST);
}

void OpenGLLineDrawer::drawPaths (float rowDirection)
{
    GLint previousVertexArray = 0;
    glGetIntegerv (GL_VERTEX_ARRAY_BINDING, &previousVertexArray);

    glBindVertexArray (vertexArray);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    positionAttribute = glGetAttribLocation (program, "posIn");
    colourUniform = glGetUniformLocation (program, "color");
    const auto rowDirectionUniform = glGetUniformLocation (program, "rowDirection");

    if (positionAttribute >= 0)
    {
        glVertexAttribPointer ((GLuint) positionAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray ((GLuint) positionAttribute);
    }

    const auto numPaths = drawnPaths != nullptr ? juce::jmin (drawnPaths->size(), drawnVertices.size()) : (size_t) 0;

    for (size_t i = 0; i < numPaths; ++i)
    {
        const auto& path = (*drawnPaths)[i];
        const auto& converted = drawnVertices[i];

        if (converted.data.isEmpty())
            continue;

        glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) converted.data.getSize(), converted.data.getData(), GL_DYNAMIC_DRAW);
        glBindVertexArray (vertexArray);
        glUseProgram (program);
        glUniform1f (rowDirectionUniform, rowDirection);

        drawWithMethods (colourUniform, converted.count, path.renderMethods);
    }

    glDisable (GL_BLEND);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindVertexArray ((GLuint) previousVertexArray);
}

bool OpenGLLineDrawer::prepareMultisampleBuffers (juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return false;

    if (frameBuffers[0] != 0 && bufferSize == area.withZeroOrigin())
        return true;

    releaseMultisampleBuffers();

    GLint maxSamples = 0;
    glGetIntegerv (GL_MAX_SAMPLES, &maxSamples);

    if (maxSamples < 2)
        return false;

    auto& ext = context->openGLContext.extensions;
    const auto previousFrameBuffer = juce::OpenGLFrameBuffer::getCurrentFrameBufferTarget();
    auto complete = makeMultisampleBuffers (ext, frameBuffers, colourBuffers, area.getWidth(), area.getHeight(), juce::jmin ((GLint) multisampleCount, maxSamples));
    complete = complete && linesImage->initialise (context->openGLContext, area.getWidth(), area.getHeight());
    ext.glBindFramebuffer (GL_FRAMEBUFFER, previousFrameBuffer);

    if (! complete)
    {
        releaseMultisampleBuffers();
        return false;
    }

    bufferSize = area.withZeroOrigin();
    linesReady = false;
    return true;
}

void OpenGLLineDrawer::releaseMultisampleBuffers()
{
    if (frameBuffers[0] != 0)
    {
        glDeleteFramebuffers (2, frameBuffers);
        glDeleteRenderbuffers (2, colourBuffers);
    }

    linesImage->release();
    forgetMultisampleBuffers();
}

void OpenGLLineDrawer::forgetMultisampleBuffers()
{
    frameBuffers[0] = frameBuffers[1] = 0;
    colourBuffers[0] = colourBuffers[1] = 0;
    bufferSize = {};
    linesReady = false;
}

void OpenGLLineDrawer::convertDrawnPaths()
{
    const auto numPaths = drawnPaths != nullptr ? drawnPaths->size() : (size_t) 0;
    drawnVertices.resize (numPaths);

    for (size_t i = 0; i < numPaths; ++i)
        rebuildVertices ((*drawnPaths)[i], drawnVertices[i]);
}

void OpenGLLineDrawer::rebuildVertices (const RenderedPath& renderedPath, Vertices& converted)
{
    if (! hasDrawableSegments (renderedPath.path))
    {
        converted = {};
        return;
    }

    vertices.clear();

    for (juce::PathFlatteningIterator segment (renderedPath.path, {}, renderedPath.tolerance); segment.next();)
    {
        vertices.emplace_back (segment.x1, segment.y1);

        if (segment.isLastInSubpath())
            vertices.emplace_back (segment.x2, segment.y2);
    }

    const auto a = drawArea;
    const auto m = masterArea;

    if (a.getWidth() <= 0 || a.getHeight() <= 0 || m.getWidth() <= 0 || m.getHeight() <= 0)
    {
        converted = {};
        return;
    }

    const auto left = 2.0f * (float) a.getX() / (float) m.getWidth() - 1.0f;
    const auto right = 2.0f * (float) (a.getX() + a.getWidth()) / (float) m.getWidth() - 1.0f;
    const auto top = 1.0f - 2.0f * (float) (a.getY() - m.getY()) / (float) m.getHeight();
    const auto bottom = 1.0f - 2.0f * (float) (a.getY() + a.getHeight() - m.getY()) / (float) m.getHeight();

    // A whole pixel coordinate goes to the centre of its pixel: a smoothed line
    // of one pixel along pixel edges would cover two rows at half strength.
    for (auto& point : vertices)
        point = { left + (right - left) * (std::trunc (point.x) + 0.5f) / (float) a.getWidth(),
                  top + (bottom - top) * (std::trunc (point.y) + 0.5f) / (float) a.getHeight() };

    if (vertices.size() > reservedVertices)
    {
        reservedVertices = vertices.size() + vertexHeadroom;
        vertices.reserve (reservedVertices);
    }

    juce::MemoryBlock data (vertices.size() * 2 * sizeof (float));
    auto* floats = static_cast<float*> (data.getData());

    for (const auto& point : vertices)
    {
        *floats++ = point.x;
        *floats++ = point.y;
    }

    converted.data = std::move (data);
    converted.count = (int) vertices.size();
}
} // namespace zarq
