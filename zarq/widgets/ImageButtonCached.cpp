#include "zarq/widgets/ImageButtonCached.h"

namespace zarq
{
namespace
{
/** True on the message thread and on a thread that holds it: there the
    button's state may be read. */
bool mayReadButtonState()
{
    return juce::MessageManager::existsAndIsLockedByCurrentThread();
}

/** A graphics context that draws nothing. */
struct NoDrawing
{
    NoDrawing() { g.reduceClipRegion (juce::Rectangle<int>()); }

    juce::Image scratch { juce::Image::ARGB, 1, 1, true };
    juce::Graphics g { scratch };
};
} // namespace

//==============================================================================
ToggleImageButtonCached::~ToggleImageButtonCached()
{
    leaveRendererTree();
}

void ToggleImageButtonCached::initialise (const juce::String& name)
{
    setName ("ToggleImageButtonCached " + name);
    setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
    setColour (juce::ToggleButton::tickDisabledColourId, juce::Colours::white);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity (false);
    onStateChange = [this] { signalPaint (true); };
    signalPaint (true);

    paintFunction = [] (juce::Graphics& g, juce::Rectangle<int> area, bool on, ToggleImageButtonCached& button) {
        const auto state = button.getStateCopy();

        if (on)
        {
            g.setColour (state.tick);
            g.fillRect (area);
        }
        else
        {
            g.setColour (state.tickDisabled);
            g.drawRect (area.toFloat(), 1.0f);
        }
    };
}

void ToggleImageButtonCached::buttonStateChanged()
{
    signalPaint (true);
}

void ToggleImageButtonCached::paintSignaled()
{
    if (mayReadButtonState())
        takeStateCopy();
}

void ToggleImageButtonCached::takeStateCopy()
{
    // The framework button's own painting into nothing: its record of the
    // last painted state (which decides whether a quick click is flashed,
    // and ends the flash) then sees every state the cached image shows.
    NoDrawing nothing;
    juce::Button::paint (nothing.g);

    DrawnState state;
    state.toggledOn = getToggleState();
    state.showsOn = state.toggledOn || (! getClickingTogglesState() && getState() == juce::Button::buttonDown);
    state.on = onImage;
    state.off = offImage;
    state.tick = findColour (juce::ToggleButton::tickColourId);
    state.tickDisabled = findColour (juce::ToggleButton::tickDisabledColourId);

    const juce::SpinLock::ScopedLockType sl (stateLock);
    drawnState = std::move (state);
}

ToggleImageButtonCached::DrawnState ToggleImageButtonCached::getStateCopy() const
{
    const juce::SpinLock::ScopedLockType sl (stateLock);
    return drawnState;
}

void ToggleImageButtonCached::cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (mayReadButtonState())
        takeStateCopy();

    const auto state = getStateCopy();

    if (! state.on.isValid() || ! state.off.isValid())
    {
        paintFunction (g, area, state.toggledOn, *this);
        return;
    }

    const juce::Graphics::ScopedSaveState savedState (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto& drawn = state.showsOn ? state.on : state.off;
    const auto& other = state.showsOn ? state.off : state.on;
    g.setOpacity (1.0f);

    const auto width = area.getWidth() - juce::jmax (0, other.getWidth() - drawn.getWidth());
    const auto height = area.getHeight() - juce::jmax (0, other.getHeight() - drawn.getHeight());

    g.drawImage (drawn, 0, 0, width, height, 0, 0, drawn.getWidth(), drawn.getHeight());
}

//==============================================================================
ImageButtonCached::~ImageButtonCached()
{
    leaveRendererTree();
}

void ImageButtonCached::initialise()
{
    setPaintingIsUnclipped (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onStateChange = [this] { signalPaint (true); };
}

void ImageButtonCached::addCachedAndMakeVisible (juce::Component* joinedParent,
                                                 OpenGLMasterRenderer* masterRenderer,
                                                 bool registerAsTarget)
{
    if (joinedParent != nullptr)
        joinedParent->addChildComponent (this, -1);

    setMasterRenderer (masterRenderer, registerAsTarget);
    setVisible (true);
}

void ImageButtonCached::masterRendererSet()
{
    CachedImageComponent::masterRendererSet();
}

void ImageButtonCached::setImages (bool resizeButtonNowToFitThisImage,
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
                                   float hitTestAlphaThreshold)
{
    look.scaleToFit = rescaleImagesWhenButtonSizeChanges;
    look.keepProportions = preserveImageProportions;
    look.normalOpacity = imageOpacityWhenNormal;
    look.normalOverlay = overlayColourWhenNormal;
    look.overOpacity = imageOpacityWhenOver;
    look.overOverlay = overlayColourWhenOver;
    look.downOpacity = imageOpacityWhenDown;
    look.downOverlay = overlayColourWhenDown;

    juce::ImageButton::setImages (resizeButtonNowToFitThisImage, rescaleImagesWhenButtonSizeChanges, preserveImageProportions,
                                  normalPicture, imageOpacityWhenNormal, overlayColourWhenNormal,
                                  overPicture, imageOpacityWhenOver, overlayColourWhenOver,
                                  downPicture, imageOpacityWhenDown, overlayColourWhenDown,
                                  hitTestAlphaThreshold);
    signalPaint (true);
}

void ImageButtonCached::buttonStateChanged()
{
    signalPaint (true);
}

void ImageButtonCached::paintSignaled()
{
    if (mayReadButtonState())
        takeStateCopy();
}

void ImageButtonCached::takeStateCopy()
{
    // The framework button's own painting into nothing: its record of the
    // last painted state (which decides whether a quick click is flashed,
    // and ends the flash) then sees every state the cached image shows.
    NoDrawing nothing;
    juce::Button::paint (nothing.g);

    DrawnState state;
    const auto enabled = isEnabled();
    const auto over = enabled && isOver();
    const auto down = enabled && isDown();

    // The framework's choice: the down picture while held down or toggled on.
    state.picture = (isDown() || getToggleState()) ? getDownImage()
                                                   : (isOver() ? getOverImage() : getNormalImage());

    if (state.picture.isValid())
    {
        const auto iw = state.picture.getWidth();
        const auto ih = state.picture.getHeight();
        auto w = getWidth();
        auto h = getHeight();
        auto x = (w - iw) / 2;
        auto y = (h - ih) / 2;

        if (look.scaleToFit)
        {
            if (look.keepProportions && w > 0)
            {
                int newW, newH;
                const auto imageRatio = (float) ih / (float) iw;
                const auto destRatio = (float) h / (float) w;

                if (imageRatio > destRatio)
                {
                    newW = juce::roundToInt ((float) h / imageRatio);
                    newH = h;
                }
                else
                {
                    newW = w;
                    newH = juce::roundToInt ((float) w * imageRatio);
                }

                x = (w - newW) / 2;
                y = (h - newH) / 2;
                w = newW;
                h = newH;
            }
            else
            {
                x = 0;
                y = 0;
            }
        }
        else
        {
            w = iw;
            h = ih;
        }

        state.placement = { x, y, w, h };

        const auto useDown = down || getToggleState();
        state.overlay = useDown ? look.downOverlay : (over ? look.overOverlay : look.normalOverlay);
        state.opacity = useDown ? look.downOpacity : (over ? look.overOpacity : look.normalOpacity);

        if (! enabled)
            state.opacity *= 0.3f;
    }

    const juce::SpinLock::ScopedLockType sl (stateLock);
    drawnState = std::move (state);
}

ImageButtonCached::DrawnState ImageButtonCached::getStateCopy() const
{
    const juce::SpinLock::ScopedLockType sl (stateLock);
    return drawnState;
}

void ImageButtonCached::cachedImagePaint (juce::Graphics& g, juce::Rectangle<int>)
{
    if (mayReadButtonState())
        takeStateCopy();

    const auto state = getStateCopy();

    if (! state.picture.isValid() || state.placement.isEmpty())
        return;

    // As the framework's look draws an image button.
    const auto transform = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                               .getTransformToFit (state.picture.getBounds().toFloat(), state.placement.toFloat());

    if (! state.overlay.isOpaque())
    {
        g.setOpacity (state.opacity);
        g.drawImageTransformed (state.picture, transform, false);
    }

    if (! state.overlay.isTransparent())
    {
        g.setColour (state.overlay);
        g.drawImageTransformed (state.picture, transform, true);
    }
}
} // namespace zarq
