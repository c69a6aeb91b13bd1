/*
 * Keeps one texture per image's pixel data for each OpenGL context, stored as an object the
 * context holds under a fixed name.
 */
#include "zarq/gui/rendering/SharedTextures.h"

namespace zarq
{
namespace
{
constexpr const char* associatedName = "zarq::SharedTextures";
} // namespace

SharedTextures& SharedTextures::of (juce::OpenGLContext& context)
{
    // The first call for a context creates the textures and hands them to the context to hold.
    if (auto* existing = dynamic_cast<SharedTextures*> (context.getAssociatedObject (associatedName)))
        return *existing;

    auto* textures = new SharedTextures();
    context.setAssociatedObject (associatedName, textures);
    return *textures;
}

juce::OpenGLTexture& SharedTextures::get (const juce::Image& image)
{
    // Keyed by pixel data, so copies of one image share a texture; the first lookup inserts an
    // empty entry.
    auto& entry = textures[image.getPixelData()];

    if (entry.texture == nullptr)
    {
        entry.image = image;
        entry.texture = std::make_unique<juce::OpenGLTexture>();
        entry.texture->loadImage (image);
    }

    return *entry.texture;
}
} // namespace zarq
