/*
 * Draws published path sets on the render thread with a small shader program of its own. A
 * producer fills pendingPaths and swaps it into activePaths under pathsLock. renderLines() takes
 * the same lock. It rebuilds every active path's vertices when the set, the master size or the
 * drawn area has changed, then draws each path once per render method. The GL objects are made in
 * cachedNewOpenGLContextCreated() and freed either when the context closes or, from the
 * destructor, by a call posted to the render thread.
 */
#include "zarq/gui/rendering/OpenGLLineDrawer.h"

#include "zarq/gui/rendering/FrameRequests.h"
#include "zarq/gui/rendering/OpenGLLineDrawerShaders.h"

#include <cmath>

namespace zarq
{
using namespace juce::gl;

namespace
{
// Extra vertices reserved past the current count whenever the scratch vector outgrows
// reservedVertices.
constexpr size_t vertexHeadroom = 50;

GLuint compileShader (GLenum type, const char* text)
{
    const auto shader = glCreateShader (type);
    glShaderSource (shader, 1, &text, nullptr);
    glCompileShader (shader);
    return shader;
}

// True once the path has a line, quadratic or cubic segment; for a path of only moves and closes,
// rebuildVertices() returns and leaves that path's vertex data as it was.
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
    // The drawer only paints; mouse clicks pass through to the components beneath it.
    setInterceptsMouseClicks (false, false);
}

OpenGLLineDrawer::~OpenGLLineDrawer()
{
    // Read before leaving the tree, so the deletion below is posted to the context the drawer was
    // drawn in.
    auto* windowContext = context;
    leaveRendererTree();

    // The OpenGL objects belong to the render thread's context.
    if (windowContext != nullptr && (vertexArray != 0 || vertexBuffer != 0 || program != 0))
    {
        // The object names are copied into the call because it may run after this drawer is gone.
        windowContext->executeOnGLThread ([va = vertexArray, vb = vertexBuffer, pr = program] (juce::OpenGLContext&) {
            glDeleteVertexArrays (1, &va);
            glDeleteBuffers (1, &vb);
            glDeleteProgram (pr);
        });
    }
}

void OpenGLLineDrawer::pushPath (RenderedPath&& path)
{
    // The set being built stays out of the render thread's reach until publishPaths() swaps it in.
    pendingPaths.add (new RenderedPath (std::move (path)));
}

void OpenGLLineDrawer::publishPaths()
{
    {
        const juce::SpinLock::ScopedLockType sl (pathsLock);
        // After the swap, pendingPaths holds the previous set, and pathsChanged makes the next
        // frame rebuild every path's vertices.
        pendingPaths.swapWith (activePaths);
        pathsChanged = true;
    }

    // The previous set is deleted here, not while the render thread waits.
    pendingPaths.clear (true);
    // Asks for a frame so the new set shows even when no component repaints.
    FrameRequests::request();
}

void OpenGLLineDrawer::clearPaths()
{
    const juce::SpinLock::ScopedLockType sl (pathsLock);
    pendingPaths.clear (true);
    activePaths.clear (true);
}

void OpenGLLineDrawer::cachedNewOpenGLContextCreated()
{
    const auto vertexShader = compileShader (GL_VERTEX_SHADER, passThrough_vert);
    const auto fragmentShader = compileShader (GL_FRAGMENT_SHADER, plainColour_frag);

    // The shaders are deleted once linked, since the program keeps what it needs from them.
    program = glCreateProgram();
    glAttachShader (program, vertexShader);
    glAttachShader (program, fragmentShader);
    glLinkProgram (program);
    glDeleteShader (vertexShader);
    glDeleteShader (fragmentShader);

    glGenVertexArrays (1, &vertexArray);
    glGenBuffers (1, &vertexBuffer);
}

void OpenGLLineDrawer::cachedOpenGLContextClosing()
{
    // Called on the message thread when the drawer leaves the tree after the
    // context has gone: its objects went with the context, nothing to delete.
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
    {
        glDeleteVertexArrays (1, &vertexArray);
        glDeleteBuffers (1, &vertexBuffer);
        glDeleteProgram (program);
    }

    // Zero names make renderLines() return early and keep the destructor from posting a second
    // deletion.
    vertexArray = 0;
    vertexBuffer = 0;
    program = 0;
}

void OpenGLLineDrawer::renderLines()
{
    // Without its program (it joined after the context was made) the drawer
    // has nothing to draw with.
    if (context == nullptr || master == nullptr || program == 0)
        return;

    const auto* current = juce::OpenGLContext::getCurrentContext();
    // Without a current context, the rendering scale counts as 1.
    const auto renderingScale = current != nullptr ? (float) current->getRenderingScale() : 1.0f;
    const auto pixelScale = context->scaleFactor.load() * renderingScale;

    const auto targetBounds = getClipperBounds();
    const auto scissored = ! isPaintingUnclipped();
    auto area = targetBounds;

    if (scissored)
    {
        // The scissor covers the drawer's bounds cut to its parent clipper's bounds, or to its own
        // clip bounds when it has no parent clipper; an empty intersection gives a zero size
        // rather than a negative one.
        const auto clip = parentClipper != nullptr ? parentClipper->getClipperBounds() : getClipperClipBounds();
        area = targetBounds.getIntersection (clip);
        glEnable (GL_SCISSOR_TEST);
        glScissor (area.getX(), area.getY(), juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
    }

    const auto masterBounds = master->getMasterBounds();
    // The master's size in device pixels: 800 by 600 at a pixel scale of 1.5 gives 1200 by 900.
    const auto newMasterArea = (juce::Rectangle<float> ((float) masterBounds.getWidth(), (float) masterBounds.getHeight()) * pixelScale)
                                   .getSmallestIntegerContainer();
    const auto masterChanged = newMasterArea != masterArea;
    masterArea = newMasterArea;
    // OpenGL counts rows from the bottom: with a master 400 high, an area at y 50 that is 100 high
    // is drawn from y 250.
    const auto newDrawArea = area.withY (masterArea.getHeight() - area.getY() - area.getHeight());
    const auto areaChanged = newDrawArea != drawArea;
    drawArea = newDrawArea;

    // The caller's vertex array binding is saved here and restored after drawing.
    GLint previousVertexArray = 0;
    glGetIntegerv (GL_VERTEX_ARRAY_BINDING, &previousVertexArray);

    glBindVertexArray (vertexArray);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    positionAttribute = glGetAttribLocation (program, "posIn");
    colourUniform = glGetUniformLocation (program, "color");

    if (positionAttribute >= 0)
    {
        glVertexAttribPointer ((GLuint) positionAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray ((GLuint) positionAttribute);
    }

    {
        const juce::SpinLock::ScopedLockType sl (pathsLock);

        // Vertices are kept in device coordinates of drawArea within masterArea, so a new set or a
        // change of either area rebuilds them all.
        if (pathsChanged.exchange (false) || masterChanged || areaChanged)
            for (auto* path : activePaths)
                rebuildVertices (*path);

        if (! activePaths.isEmpty())
        {
            glEnable (GL_BLEND);
            glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

            for (auto* path : activePaths)
            {
                if (path->vertexData.isEmpty())
                    continue;

                // All paths share one buffer, which is refilled with each path's vertices before
                // that path is drawn.
                glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) path->vertexData.getSize(), path->vertexData.getData(), GL_DYNAMIC_DRAW);
                glBindVertexArray (vertexArray);
                glUseProgram (program);

                // Each render method draws the same vertices again, with its own primitive, width
                // and colour.
                for (const auto& method : path->renderMethods)
                {
                    GLfloat previousWidth = 1.0f;
                    GLfloat widthRange[2] { 1.0f, 1.0f };
                    glGetFloatv (GL_LINE_WIDTH, &previousWidth);
                    glGetFloatv (GL_ALIASED_LINE_WIDTH_RANGE, widthRange);
                    // A thickness from 0 to 1 spans the driver's aliased width range: with a range
                    // of 1 to 10, a thickness of 0.5 gives 5.5 pixels.
                    glLineWidth (widthRange[0] + (widthRange[1] - widthRange[0]) * method.thickness);
                    glEnable (GL_LINE_SMOOTH);
                    glUniform4f (colourUniform,
                                 (float) method.colour.getRed() / 255.0f,
                                 (float) method.colour.getGreen() / 255.0f,
                                 (float) method.colour.getBlue() / 255.0f,
                                 (float) method.colour.getAlpha() / 255.0f);
                    glDrawArrays ((GLenum) method.primitive, 0, path->vertexCount);
                    glLineWidth (previousWidth);
                    glDisable (GL_LINE_SMOOTH);
                }
            }

            glDisable (GL_BLEND);
        }
    }

    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindVertexArray ((GLuint) previousVertexArray);

    if (scissored)
        glDisable (GL_SCISSOR_TEST);
}

void OpenGLLineDrawer::rebuildVertices (RenderedPath& renderedPath)
{
    if (! hasDrawableSegments (renderedPath.path))
        return;

    vertices.clear();

    for (juce::PathFlatteningIterator segment (renderedPath.path, {}, renderedPath.tolerance); segment.next();)
    {
        // Each segment adds its start point, and only the last segment of a subpath adds its end,
        // so joined segments give each point once.
        vertices.emplace_back (segment.x1, segment.y1);

        if (segment.isLastInSubpath())
            vertices.emplace_back (segment.x2, segment.y2);
    }

    const auto a = drawArea;
    const auto m = masterArea;

    // With an empty area, the path keeps no vertices and is skipped when drawing.
    if (a.getWidth() <= 0 || a.getHeight() <= 0 || m.getWidth() <= 0 || m.getHeight() <= 0)
    {
        renderedPath.vertexData.reset();
        renderedPath.vertexCount = 0;
        return;
    }

    // Example: a drawArea at x 0 and 200 wide in a master 200 wide gives left -1 and right 1; with
    // both 100 high at y 0, top is 1 and bottom is -1, so point y 10 maps to 1 - 2 × 10.5 / 100 =
    // 0.79.
    const auto left = 2.0f * (float) a.getX() / (float) m.getWidth() - 1.0f;
    const auto right = 2.0f * (float) (a.getX() + a.getWidth()) / (float) m.getWidth() - 1.0f;
    const auto top = 1.0f - 2.0f * (float) (a.getY() - m.getY()) / (float) m.getHeight();
    const auto bottom = 1.0f - 2.0f * (float) (a.getY() + a.getHeight() - m.getY()) / (float) m.getHeight();

    // A whole pixel coordinate goes to the centre of its pixel: a smoothed line
    // of one pixel along pixel edges would cover two rows at half strength.
    for (auto& point : vertices)
        point = { left + (right - left) * (std::trunc (point.x) + 0.5f) / (float) a.getWidth(),
                  top + (bottom - top) * (std::trunc (point.y) + 0.5f) / (float) a.getHeight() };

    // Capacity grows to the count plus the headroom, so a slightly larger later rebuild reuses the
    // vector without reallocating.
    if (vertices.size() > reservedVertices)
    {
        reservedVertices = vertices.size() + vertexHeadroom;
        vertices.reserve (reservedVertices);
    }

    // Packed as x, y float pairs, matching the two-float attribute layout set up in renderLines().
    juce::MemoryBlock data (vertices.size() * 2 * sizeof (float));
    auto* floats = static_cast<float*> (data.getData());

    for (const auto& point : vertices)
    {
        *floats++ = point.x;
        *floats++ = point.y;
    }

    renderedPath.vertexData = std::move (data);
    renderedPath.vertexCount = (int) vertices.size();
}
} // namespace zarq
