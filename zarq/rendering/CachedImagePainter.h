#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <utility>

namespace juce
{
class Component;
}

namespace zarq
{
/** Owns the cached image of one component and redraws it on request through
    a paint function.

    In software mode the image is a native image of the component's size; in
    OpenGL mode it is an OpenGL image at component resolution (target pixels
    divided by the component's OpenGL scale) and redraws keep out of the parts
    of the component that lie outside the visible area of its context. */
class CachedImagePainter
{
public:
    using PaintFunction = std::function<void (juce::Graphics&, juce::Rectangle<int>)>;

    template <typename Function>
    CachedImagePainter (juce::Component* ownerComponent, Function&& function)
        : owner (ownerComponent),
          paintFunction (std::forward<Function> (function))
    {
    }

    /** Clears the image and draws it afresh. The software path passes
        checkBounds false, empty rectangles and scale 1; the OpenGL path passes
        the component's area and its context clip in target pixels (origin
        bottom-left) and the component's OpenGL scale. Returns the image. */
    juce::Image redrawImage (bool checkBounds,
                             juce::Rectangle<int> targetBounds,
                             juce::Rectangle<int> contextClip,
                             float scale);

    /** Gives the image the size that bounds need (see redrawImage). */
    void checkForNewBounds (juce::Rectangle<int> bounds, float scale);

    /** Replaces the image by a cleared native image of the same size, or of
        sizeWithoutImage when there is none (a component that the context
        never drew); used when the OpenGL context goes away. */
    void resetOpenGLImage (juce::Rectangle<int> sizeWithoutImage = {});

    juce::Component* owner = nullptr;
    std::atomic<bool> useOpenGL { false };
    juce::Image image { juce::Image::ARGB, 20, 20, true, juce::NativeImageType() };
    std::atomic<bool> imageDirty { true };
    const PaintFunction paintFunction;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedImagePainter)
};
} // namespace zarq
