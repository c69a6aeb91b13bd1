/*
 * Implements the whole-picture operations: binding a drawing target, clearing, copying areas
 * between frame buffers and laying a texture over one. copy() draws its areas with a small shader
 * program, Copier, built on first use and freed by release(); when the program does not compile or
 * link, copy() falls back to blit(). The DrawingTarget overloads apply the target, work within its
 * scissor and, through RestoreDrawingTarget, apply it again on return. Every call needs the OpenGL
 * context current.
 */
#include "zarq/rendering/PictureOperations.h"

namespace zarq
{
using namespace juce::gl;

// The scissor stays on after this, so later clears and draws reach only area.
void DrawingTarget::apply() const
{
    glBindFramebuffer (GL_FRAMEBUFFER, frameBuffer);
    glViewport (viewport.getX(), viewport.getY(), viewport.getWidth(), viewport.getHeight());
    glEnable (GL_SCISSOR_TEST);
    glScissor (area.getX(), area.getY(), area.getWidth(), area.getHeight());
}

/** Copies areas of one picture (the texture of a frame buffer of the
    surface's size) to the same places in the frame buffer bound, pixel for
    pixel, by drawing them. */
class PictureOperations::Copier
{
public:
    // ready ends true only when both shaders compile, the program links, the position attribute is
    // found and both GL objects were made; PictureOperations::copy checks it before each use.
    explicit Copier (juce::OpenGLContext& contextToUse)
        : program (contextToUse)
    {
        // The vertex shader maps pixels to clip space: on an 800-wide surface x = 0 gives -1, 400
        // gives 0, 800 gives 1. The fragment shader fetches the texel at the fragment's own window
        // position (10.5, 3.5 truncates to 10, 3), so each pixel lands at the same place with no
        // filtering or scaling.
        ready = program.addVertexShader ("#version 150\n"
                                         "in vec2 position;\n"
                                         "uniform vec2 surfaceSize;\n"
                                         "void main() { gl_Position = vec4 (position / surfaceSize * 2.0 - 1.0, 0.0, 1.0); }\n")
                && program.addFragmentShader ("#version 150\n"
                                              "uniform sampler2D picture;\n"
                                              "out vec4 colour;\n"
                                              "void main() { colour = texelFetch (picture, ivec2 (gl_FragCoord.xy), 0); }\n")
                && program.link();

        if (! ready)
            return;

        // Only the position attribute is checked; a uniform location of -1 makes its glUniform
        // call do nothing.
        positionAttribute = glGetAttribLocation (program.getProgramID(), "position");
        surfaceSizeUniform = glGetUniformLocation (program.getProgramID(), "surfaceSize");
        pictureUniform = glGetUniformLocation (program.getProgramID(), "picture");
        glGenVertexArrays (1, &vertexArray);
        glGenBuffers (1, &vertexBuffer);
        ready = positionAttribute >= 0 && vertexArray != 0 && vertexBuffer != 0;
    }

    // Deletes only the objects that were made; the program frees itself.
    ~Copier()
    {
        if (vertexBuffer != 0)
            glDeleteBuffers (1, &vertexBuffer);

        if (vertexArray != 0)
            glDeleteVertexArrays (1, &vertexArray);
    }

    bool isReady() const noexcept { return ready; }

    /** Copies the areas (pixels, origin bottom-left) of the picture texture
        into the frame buffer bound, whose viewport is the whole surface. */
    void copy (GLuint pictureTexture, juce::Rectangle<int> surface, const juce::RectangleList<int>& areas)
    {
        vertices.clearQuick();

        // Each rectangle becomes two triangles of three two-float vertices: area (10, 20, 30, 40)
        // gives l = 10, r = 40, b = 20, t = 60, covering (l,b)(r,b)(l,t) and (l,t)(r,b)(r,t).
        for (const auto area : areas)
        {
            const auto l = (float) area.getX(), r = (float) area.getRight();
            const auto b = (float) area.getY(), t = (float) area.getBottom();

            for (const auto v : { l, b, r, b, l, t, l, t, r, b, r, t })
                vertices.add (v);
        }

        // With no areas nothing is bound or drawn and the caller's state is left as it is.
        if (vertices.isEmpty())
            return;

        // Only the vertex array binding is saved and restored; program, texture and array buffer
        // are set back to zero instead.
        GLint previousVertexArray = 0;
        glGetIntegerv (GL_VERTEX_ARRAY_BINDING, &previousVertexArray);

        // Blending off, so the copy replaces destination pixels, alpha included, rather than
        // mixing with them.
        glDisable (GL_BLEND);
        program.use();
        glUniform2f (surfaceSizeUniform, (GLfloat) surface.getWidth(), (GLfloat) surface.getHeight());
        glUniform1i (pictureUniform, 0);
        glActiveTexture (GL_TEXTURE0);
        glBindTexture (GL_TEXTURE_2D, pictureTexture);

        glBindVertexArray (vertexArray);
        glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
        // Uploaded anew on every call, since the areas may differ from call to call.
        glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) ((size_t) vertices.size() * sizeof (float)), vertices.getRawDataPointer(), GL_STREAM_DRAW);
        glVertexAttribPointer ((GLuint) positionAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray ((GLuint) positionAttribute);
        // Two floats per vertex: one area gives 12 floats, so 6 vertices.
        glDrawArrays (GL_TRIANGLES, 0, vertices.size() / 2);
        glDisableVertexAttribArray ((GLuint) positionAttribute);
        glBindBuffer (GL_ARRAY_BUFFER, 0);
        glBindVertexArray ((GLuint) previousVertexArray);

        glBindTexture (GL_TEXTURE_2D, 0);
        glUseProgram (0);
    }

private:
    juce::OpenGLShaderProgram program;
    GLint positionAttribute = -1, surfaceSizeUniform = -1, pictureUniform = -1;
    GLuint vertexArray = 0, vertexBuffer = 0;
    juce::Array<float> vertices;
    bool ready = false;
};

PictureOperations::PictureOperations (juce::OpenGLContext& contextToUse)
    : context (contextToUse)
{
}

PictureOperations::~PictureOperations() = default;

// Replaces any earlier program; the context given at construction must be current.
void PictureOperations::compile()
{
    copier = std::make_unique<Copier> (context);
}

void PictureOperations::release()
{
    // The next copy() compiles it again.
    copier.reset();
}

void PictureOperations::clearToBlack()
{
    glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void PictureOperations::clearToTransparent()
{
    glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
    glClear (GL_COLOR_BUFFER_BIT);
}

void PictureOperations::copy (const juce::OpenGLFrameBuffer& from, unsigned int to, juce::Rectangle<int> surface, const juce::RectangleList<int>& areas)
{
    if (copier == nullptr)
        compile();

    // The blit binds the read and draw frame buffers separately instead of GL_FRAMEBUFFER.
    if (! copier->isReady())
    {
        blit (from.getFrameBufferID(), to, areas);
        return;
    }

    glBindFramebuffer (GL_FRAMEBUFFER, to);
    // A viewport at the origin over the surface size makes window pixels, texture pixels and the
    // shader's surfaceSize mapping agree.
    glViewport (0, 0, surface.getWidth(), surface.getHeight());
    copier->copy (from.getTextureID(), surface, areas);
}

void PictureOperations::copy (const juce::OpenGLFrameBuffer& from, const DrawingTarget& into)
{
    // Built before apply(), so the target is applied again after the copy has bound its own state.
    const RestoreDrawingTarget restore (into);
    into.apply();
    // Only the viewport's width and height are used as the surface size.
    copy (from, into.frameBuffer, into.viewport, into.area);
}

void PictureOperations::blit (unsigned int from, unsigned int to, const juce::RectangleList<int>& areas)
{
    glBindFramebuffer (GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer (GL_DRAW_FRAMEBUFFER, to);

    // Source and destination rectangles are the same, so nearest filtering copies pixels one to
    // one.
    for (const auto area : areas)
        glBlitFramebuffer (area.getX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getY(), area.getRight(), area.getBottom(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void PictureOperations::blit (const DrawingTarget& from, unsigned int to)
{
    const RestoreDrawingTarget restore (from);
    from.apply();
    blit (from.frameBuffer, to, from.area);
}

void PictureOperations::lay (unsigned int texture, juce::Rectangle<int> surface, const juce::RectangleList<int>& areas)
{
    // Premultiplied, over what the bound frame buffer holds; the quad's
    // corners are given from the top left.
    glViewport (0, 0, surface.getWidth(), surface.getHeight());
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, texture);

    // copyTexture takes its rectangle from the top left: on a 600-tall surface, an area at y = 100
    // of height 50 (bottom 150) becomes y = 450.
    for (const auto area : areas)
        context.copyTexture (area.withY (surface.getHeight() - area.getBottom()), surface, surface.getWidth(), surface.getHeight(), false);

    glBindTexture (GL_TEXTURE_2D, 0);
    // Blending is left off afterwards, as copy() leaves it.
    glDisable (GL_BLEND);
}

void PictureOperations::lay (unsigned int texture, const DrawingTarget& over)
{
    // The same pattern as the other overloads: restore guard first, then apply, then work within
    // over.area.
    const RestoreDrawingTarget restore (over);
    over.apply();
    lay (texture, over.viewport, over.area);
}
} // namespace zarq
