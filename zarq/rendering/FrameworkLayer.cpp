#include "zarq/rendering/FrameworkLayer.h"

#include <juce_opengl/juce_opengl.h>

namespace zarq
{
using namespace juce::gl;

/** Stands in as the cached image of a watched component: it paints the
    component as the framework would without one, and tells the layer of
    every repaint under it (message thread) and of every pass in which the
    framework painted it (render thread). */
class FrameworkLayer::Watcher : public juce::CachedComponentImage
{
public:
    Watcher (juce::Component& componentToWatch, FrameworkLayer& layerToTell)
        : component (componentToWatch),
          layer (layerToTell)
    {
    }

    void paint (juce::Graphics& g) override
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            // The framework's pass paints into its own frame buffer, bound
            // now: note its texture.
            GLint paintedInto = 0;

            if (juce::OpenGLFrameBuffer::getCurrentFrameBufferTarget() != 0)
            {
                GLint type = GL_NONE;
                glGetFramebufferAttachmentParameteriv (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);

                if (type == GL_TEXTURE)
                    glGetFramebufferAttachmentParameteriv (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &paintedInto);
            }

            layer.texture = (unsigned int) paintedInto;
            layer.painted = true;
        }

        component.paintEntireComponent (g, false);
    }

    // The repaint goes on to the parent as without a cached image.
    bool invalidateAll() override
    {
        layer.changed();
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override
    {
        layer.changed();
        return true;
    }

    void releaseResources() override {}

    juce::Component& component;
    FrameworkLayer& layer;
};

void FrameworkLayer::watch (juce::Component& component)
{
    component.setCachedComponentImage (new Watcher (component, *this));
    changed();
}

void FrameworkLayer::stopWatching (juce::Component& component)
{
    if (auto* watcher = dynamic_cast<Watcher*> (component.getCachedComponentImage()); watcher != nullptr && &watcher->layer == this)
        component.setCachedComponentImage (nullptr);

    changed();
}

unsigned int FrameworkLayer::getTexture (juce::Rectangle<int> surface) const
{
    const auto paintedInto = texture.load();

    if (paintedInto == 0 || glIsTexture (paintedInto) == GL_FALSE)
        return 0;

    GLint width = 0, height = 0;
    glBindTexture (GL_TEXTURE_2D, paintedInto);
    glGetTexLevelParameteriv (GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv (GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture (GL_TEXTURE_2D, 0);

    return width == surface.getWidth() && height == surface.getHeight() ? paintedInto : 0;
}
} // namespace zarq
