/*
 * Keeps one texture per image pixel data in an OpenGL context, attached to the context as a named
 * associated object, so every node drawing the same image shares it. get() makes the texture's
 * storage the first time it sees an image, then uploads rows in slices, turned over, across calls
 * until the texture is complete. One scratch block is reused for the turned rows. The destructor
 * deletes each texture that was made.
 */
#include "zarq/rendering/SharedTextures.h"

#include <cstring>

namespace zarq
{
namespace
{
using namespace juce::gl;

constexpr const char* associatedName = "zarq::SharedTextures";

// The framework's textures hold 32-bit premultiplied pixels in the byte order
// of its ARGB images.
#if JUCE_BIG_ENDIAN
constexpr GLenum pixelOrder = GL_RGBA;
#else
constexpr GLenum pixelOrder = GL_BGRA_EXT;
#endif
} // namespace

SharedTextures::~SharedTextures()
{
    // Freed with the context's other objects, while it is current.
    for (auto& entry : textures)
        if (entry.second.texture.id != 0)
            glDeleteTextures (1, &entry.second.texture.id);
}

SharedTextures& SharedTextures::of (juce::OpenGLContext& context)
{
    // The first call makes the object and hands it to the context; later calls find it by name.
    if (auto* existing = dynamic_cast<SharedTextures*> (context.getAssociatedObject (associatedName)))
        return *existing;

    auto* textures = new SharedTextures();
    context.setAssociatedObject (associatedName, textures);
    return *textures;
}

const SharedTextures::Texture& SharedTextures::get (const juce::Image& image, int maxRows)
{
    // Keyed by pixel data, so copies of one juce::Image share a texture. operator[] makes an empty
    // entry the first time an image is seen.
    auto& entry = textures[image.getPixelData()];
    auto& texture = entry.texture;

    if (texture.id == 0)
    {
        entry.image = image.getFormat() == juce::Image::ARGB ? image : image.convertedToFormat (juce::Image::ARGB);
        texture.width = entry.image.getWidth();
        texture.height = entry.image.getHeight();

        glGenTextures (1, &texture.id);
        glBindTexture (GL_TEXTURE_2D, texture.id);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Allocates storage only, with no pixels yet; the rows follow in slices below.
        glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, texture.width, texture.height, 0, pixelOrder, GL_UNSIGNED_BYTE, nullptr);
    }

    if (texture.isComplete())
        return texture;

    const auto first = texture.rowsUploaded;
    // Worked case: height 100 with 30 rows done and maxRows 40 gives 40; maxRows 0 gives all 70
    // rows left.
    const auto count = maxRows > 0 ? juce::jmin (maxRows, texture.height - first) : texture.height - first;

    // The rows turned over into one block, the image's row `first` last.
    const juce::Image::BitmapData source (entry.image, 0, first, texture.width, count, juce::Image::BitmapData::readOnly);
    rows.malloc ((size_t) texture.width * (size_t) count);

    for (int row = 0; row < count; ++row)
        std::memcpy (rows + (size_t) (count - 1 - row) * (size_t) texture.width, source.getLinePointer (row), (size_t) texture.width * sizeof (juce::PixelARGB));

    glBindTexture (GL_TEXTURE_2D, texture.id);
    glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
    // The slice lands at y = height - first - count. With height 100, first 30 and count 40 that
    // is 30, covering texture rows 30 to 69, which hold the image's rows 69 down to 30.
    glTexSubImage2D (GL_TEXTURE_2D, 0, 0, texture.height - first - count, texture.width, count, pixelOrder, GL_UNSIGNED_BYTE, rows.get());
    glBindTexture (GL_TEXTURE_2D, 0);

    texture.rowsUploaded += count;
    return texture;
}
} // namespace zarq
