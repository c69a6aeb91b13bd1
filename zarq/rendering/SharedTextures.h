#pragma once

#include <juce_opengl/juce_opengl.h>

#include <map>

namespace zarq
{
/** The textures of images that many nodes of one OpenGL context draw (a
    knob's film strip, shared by every knob): each image is uploaded once per
    context, if need be a slice of rows at a time over several frames. The
    textures live as long as the context; its closing frees them. Render
    thread, with the context active. */
class SharedTextures : public juce::ReferenceCountedObject
{
public:
    /** An image's texture: rows as the framework's textures hold them (the
        image's last row first), premultiplied ARGB. */
    struct Texture
    {
        GLuint id = 0;
        int width = 0, height = 0;
        int rowsUploaded = 0;

        bool isComplete() const noexcept { return id != 0 && rowsUploaded >= height; }
    };

    ~SharedTextures() override;

    /** The textures of context, made on first use. */
    static SharedTextures& of (juce::OpenGLContext& context);

    /** The texture of image, with up to maxRows more of its rows uploaded
        (all of them when maxRows is 0). */
    const Texture& get (const juce::Image& image, int maxRows = 0);

    /** How many images have a texture. */
    size_t size() const noexcept { return textures.size(); }

private:
    struct Entry
    {
        juce::Image image; // keeps the pixel data, the key, alive
        Texture texture;
    };

    std::map<const juce::ImagePixelData*, Entry> textures;
    juce::HeapBlock<juce::PixelARGB> rows;
};
} // namespace zarq
