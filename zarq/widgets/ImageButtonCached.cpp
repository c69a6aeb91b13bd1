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

/** A graphics context that draws nothing but keeps every whole picture drawn
    into it, in order, with the fill it was drawn with: a plain draw (the
    fill's opacity applies) or a fill of the picture's alpha (an overlay
    colour). Other drawing is dropped. */
class PictureRecorder final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    PictureRecorder()
        : juce::LowLevelGraphicsSoftwareRenderer (juce::Image (juce::Image::ARGB, 1, 1, true))
    {
    }

    void drawImage (const juce::Image& picture, const juce::AffineTransform& transform) override
    {
        draws.push_back ({ picture, stack->transform.getTransformWith (transform), stack->fillType, false });
    }

    void clipToImageAlpha (const juce::Image& picture, const juce::AffineTransform& transform) override
    {
        alphaOf = picture;
        alphaTransform = stack->transform.getTransformWith (transform);
    }

    void fillRect (const juce::Rectangle<int>&, bool) override
    {
        if (alphaOf.isValid())
            draws.push_back ({ alphaOf, alphaTransform, stack->fillType, true });
    }

    void restoreState() override
    {
        alphaOf = {};
        juce::LowLevelGraphicsSoftwareRenderer::restoreState();
    }

    std::vector<ImageButtonCached::PictureDraw> draws;

private:
    juce::Image alphaOf;
    juce::AffineTransform alphaTransform;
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
    // The framework button paints itself into the recorder: the pictures, their
    // placement, opacity and overlay are those its look draws for its current
    // state and images, however the images were given. That painting also
    // updates its record of the last painted state (which decides whether a
    // quick click is flashed, and ends the flash), so that it sees every state
    // the cached image shows.
    PictureRecorder recorder;

    {
        juce::Graphics g (recorder);
        juce::Button::paint (g);
    }

    auto recorded = std::make_shared<const std::vector<PictureDraw>> (std::move (recorder.draws));
    const juce::SpinLock::ScopedLockType sl (stateLock);
    drawing = std::move (recorded);
}

ImageButtonCached::Drawing ImageButtonCached::getStateCopy() const
{
    const juce::SpinLock::ScopedLockType sl (stateLock);
    return drawing;
}

void ImageButtonCached::cachedImagePaint (juce::Graphics& g, juce::Rectangle<int>)
{
    if (mayReadButtonState())
        takeStateCopy();

    const auto recorded = getStateCopy();

    if (recorded == nullptr)
        return;

    const juce::Graphics::ScopedSaveState savedState (g);

    for (const auto& draw : *recorded)
    {
        g.setFillType (draw.fill);
        g.drawImageTransformed (draw.picture, draw.transform, draw.fillsAlpha);
    }
}
} // namespace zarq
