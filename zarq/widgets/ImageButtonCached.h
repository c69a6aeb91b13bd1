#pragma once

#include "zarq/rendering/CachedImageComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zarq
{
/** A toggle button drawn into a cached image from an on and an off picture,
    or, while either picture is missing, by paintFunction.

    The picture always follows the button's state, also after a toggle change
    made without notification. The cached image may be drawn on the render
    thread: it is drawn from a copy of the state (toggle, held down, pictures,
    tick colours) taken on the message thread whenever a redraw is asked for
    or the image is drawn there. Set the pictures and paintFunction on the
    message thread, before the next redraw request. */
class ToggleImageButtonCached : public CachedImageComponent<juce::ToggleButton>
{
public:
    using PaintFunction = std::function<void (juce::Graphics&, juce::Rectangle<int>, bool, ToggleImageButtonCached&)>;

    /** Further arguments go to the framework toggle button. */
    template <typename... Args>
    explicit ToggleImageButtonCached (const juce::String& name, Args&&... args)
        : CachedImageComponent<juce::ToggleButton> (std::forward<Args> (args)...)
    {
        initialise (name);
    }

    ~ToggleImageButtonCached() override;

    /** Any thread; draws from the last state copy. */
    void cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area) override;

    /** Every state change, notified or not, redraws the cached image. */
    void buttonStateChanged() override;

    /** Takes a new state copy when called on the message thread. */
    void paintSignaled() override;

    juce::Image onImage;
    juce::Image offImage;

    /** Never empty: a default is installed at construction. */
    PaintFunction paintFunction;

private:
    struct DrawnState
    {
        bool toggledOn = false;
        bool showsOn = false;
        juce::Image on, off;
        juce::Colour tick, tickDisabled;
    };

    void initialise (const juce::String& name);
    void takeStateCopy();
    DrawnState getStateCopy() const;

    mutable juce::SpinLock stateLock;
    DrawnState drawnState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleImageButtonCached)
};

/** The framework image button (normal, over and down pictures) painted into
    a cached image. The cached image shows exactly what the framework button
    would paint for its state (the picture its images and their placement,
    opacities and overlays choose, drawn by its look-and-feel), recorded from
    the button's own painting on the message thread, so that the render
    thread never reads the live button. Images given through
    juce::ImageButton::setImages are drawn as well as those given here. */
class ImageButtonCached : public CachedImageComponent<juce::ImageButton>
{
public:
    /** Arguments go to the framework image button. */
    template <typename... Args>
    explicit ImageButtonCached (Args&&... args)
        : CachedImageComponent<juce::ImageButton> (std::forward<Args> (args)...)
    {
        initialise();
    }

    ~ImageButtonCached() override;

    /** Adds the button to parent, joins master (as one of its own targets
        when registerAsTarget is set) and always makes the button visible. */
    void addCachedAndMakeVisible (juce::Component* joinedParent,
                                  OpenGLMasterRenderer* masterRenderer,
                                  bool registerAsTarget) override;

    void masterRendererSet() override;

    /** Any thread; draws from the last state copy. The area is not used: the
        picture is placed in the button's bounds. */
    void cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area) override;

    void masterRendererRemoved() override {}

    /** Every state change, notified or not, redraws the cached image. */
    void buttonStateChanged() override;

    /** Takes a new state copy when called on the message thread. */
    void paintSignaled() override;

    /** The framework button's setImages (same arguments); also asks for the
        cached image to be drawn again. */
    void setImages (bool resizeButtonNowToFitThisImage,
                    bool rescaleImagesWhenButtonSizeChanges,
                    bool preserveImageProportions,
                    const juce::Image& normalPicture,
                    float imageOpacityWhenNormal,
                    juce::Colour overlayColourWhenNormal,
                    const juce::Image& overPicture,
                    float imageOpacityWhenOver,
                    juce::Colour overlayColourWhenOver,
                    const juce::Image& downPicture,
                    float imageOpacityWhenDown,
                    juce::Colour overlayColourWhenDown,
                    float hitTestAlphaThreshold = 0.0f);

    /** One whole picture drawn with a fill: a plain draw (the fill's opacity
        applies) or, with fillsAlpha, the picture's alpha filled with the fill. */
    struct PictureDraw
    {
        juce::Image picture;
        juce::AffineTransform transform;
        juce::FillType fill;
        bool fillsAlpha = false;
    };

private:
    using Drawing = std::shared_ptr<const std::vector<PictureDraw>>;

    void initialise();
    void takeStateCopy();
    Drawing getStateCopy() const;

    mutable juce::SpinLock stateLock;
    Drawing drawing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButtonCached)
};
} // namespace zarq
