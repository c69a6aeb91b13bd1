#pragma once

#include <juce_opengl/juce_opengl.h>

#include <map>
#include <memory>

namespace zarq
{
/** The textures of images that many nodes of one OpenGL context draw (a
    knob's film strip, shared by every knob): each image is uploaded once per
    context. The textures live as long as the context; its closing frees
    them. Render thread, with the context active. */
class SharedTextures : public juce::ReferenceCountedObject
{
public:
    /** The textures of context, made on first use. */
    static SharedTextures& of (juce::OpenGLContext& context);

    /** The texture holding image, uploaded on first use. */
    juce::OpenGLTexture& get (const juce::Image& image);

    /** How many images have a texture. */
    size_t size() const noexcept { return textures.size(); }

private:
    struct Entry
    {
        juce::Image image; // keeps the pixel data, the key, alive
        std::unique_ptr<juce::OpenGLTexture> texture;
    };

    std::map<const juce::ImagePixelData*, Entry> textures;
};
} // namespace zarq
