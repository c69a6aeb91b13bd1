#pragma once

#include "zarq/rendering/CachedImageComponent.h"
#include "zarq/rendering/SharedTextures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace zarq::FilmStrip
{
/** Draws one frame of a film strip: a tall image whose frames are stacked
    from top to bottom, each as wide as the image. The owner chooses the
    frame (frameIndex) and swaps the strip under imageLock.

    In software the frame is drawn into the cached image. Under OpenGL the
    whole strip is uploaded once as a texture (one for every painter of the
    same strip in a context) and each frame only copies the current frame's
    region; strips larger than the context's texture limit,
    and painters with useCachedImagePath set, take the ordinary cached-image
    path instead. */
class Painter : public CachedImageComponent<juce::Component>
{
public:
    explicit Painter (const juce::String& nameToUse = "Film Strip Painter");
    ~Painter() override;

    /** Render thread. */
    void renderOpenGL() override;

    /** The strip waits to be uploaded (or, on the cached-image path, the
        image to be redrawn). Render thread. */
    bool wantsPreparation() override;
    void prepareOpenGL() override;

    /** Message thread or render thread (cached-image path). */
    void cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area) override;

    void cachedResized() override {}

    /** Render thread. */
    void cachedOpenGLContextClosing() override;

    /** Render thread (message thread held): the strip is uploaded again. */
    void cachedNewOpenGLContextCreated() override;

    /** Replaces the strip under imageLock and marks it for uploading; a frame
        count below 1 counts as 1. Does not choose a frame or redraw. */
    void setStrip (const juce::Image& strip, int frames);

    /** The frame to show for a proportion of the owner's range: the
        proportion is clamped to 0..1 and the frame rounded up. */
    static int frameForProportion (int frames, float proportionOfRange);

    /** The number of frames in the strip: at least 1. */
    std::atomic<int> numFrames { 2 };

    /** The owner's value as a proportion 0..1. */
    std::atomic<float> proportion { 0.0f };

    /** The frame shown; clamped to the strip when drawn. */
    std::atomic<int> frameIndex { 0 };

    /** Guards glImage, image and changes of numFrames. */
    juce::CriticalSection imageLock;

    /** The same strip twice: the OpenGL path uploads glImage, the software
        path draws image. */
    juce::Image glImage;
    juce::Image image;

    /** Position 0, 0 and the size of the uploaded strip; under its own lock,
        taken after imageLock. */
    juce::Rectangle<int> textureImageBounds { 0, 0, 10, 10 };
    juce::CriticalSection textureImageBoundsLock;

    /** The strip must be uploaded again. */
    std::atomic<bool> imageChanged { false };

    /** A strip texture has been uploaded in the current context. */
    std::atomic<bool> textureReady { false };

    /** With OpenGL, draw through the base's cached image instead of the strip
        texture. */
    std::atomic<bool> useCachedImagePath { false };

    /** The current context's largest texture side; 0 until the first frame
        of a context has asked the driver. Render thread. */
    std::atomic<int> maxTextureSize { 0 };

private:
    /** Whether the current strip fits into one texture of this context. */
    bool stripFitsTexture (const juce::Image& strip);

    void drawStripTexture();

    /** Uploads the strip, or up to maxRows more of its rows (all when 0),
        when it changed or is not whole yet. Render thread. */
    void uploadStrip (int maxRows);

    /** How much of a strip one preparation uploads. */
    static constexpr int stripSliceBytes = 512 * 1024;

    /** Which path drew the last frame. Render thread. */
    bool drewStripLastFrame = true;

    /** The context's texture of the strip, once uploaded. Render thread. */
    const SharedTextures::Texture* stripTexture = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Painter)
};
} // namespace zarq::FilmStrip
