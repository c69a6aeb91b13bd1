#include "zarq/widgets/PeakIndicator.h"

namespace zarq::FilmStrip
{
PeakIndicator::PeakIndicator()
    : CachedImageComponent (juce::String ("Film Strip Peak Indicator")),
      painter ("Film Strip Painter"),
      clickThrough (this)
{
    painter.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (painter);
}

PeakIndicator::~PeakIndicator()
{
    leaveRendererTree();
}

void PeakIndicator::setImage (juce::Image image, int numFrames)
{
    painter.setStrip (image, numFrames);
}

void PeakIndicator::setTapToRead (GainTap<float>& tap)
{
    auto newReader = std::make_unique<GainTap<float>::Reader> (tap);
    newReader->onValue = [this] (float newLevel) { levelArrived (newLevel); };
    reader = std::move (newReader);
}

void PeakIndicator::levelArrived (float newLevel)
{
    const auto previous = state.load();

    if (newLevel >= 1.0f)
    {
        latched = true;
        state = clipping;
    }
    else
    {
        state = latched.load() ? held : off;
    }

    showStateIfChanged (previous);
}

void PeakIndicator::mouseDown (const juce::MouseEvent&)
{
    latched = false;
    showStateIfChanged (state.exchange (off));
}

void PeakIndicator::showStateIfChanged (int previous)
{
    const auto current = state.load();

    if (current == previous)
        return;

    const auto proportion = juce::jmin (1.0f, (float) current * 0.5f);
    painter.proportion = proportion;
    painter.frameIndex = Painter::frameForProportion (painter.numFrames.load(), proportion);
    painter.signalPaint (true);
}

void PeakIndicator::addCachedAndMakeVisible (juce::Component* parentToJoin,
                                             OpenGLMasterRenderer* masterRenderer,
                                             bool shouldBeVisible)
{
    // A light inside a cached parent is drawn (or rather hidden) through that
    // parent; only a light without one is a target of its own.
    setMasterRenderer (masterRenderer, parent == nullptr && shouldBeVisible);

    removeChildComponent (&painter);
    painter.addCachedAndMakeVisible (parentToJoin, masterRenderer, shouldBeVisible);

    clickThrough.setVisible (true);

    if (parentToJoin != nullptr)
        parentToJoin->addAndMakeVisible (clickThrough);

    clickThrough.setBounds (getBounds());
    painter.setBounds (getBounds());
    painter.signalPaint (true);
    detached = true;
    setVisible (false);

    // A light that takes no clicks leaves them to its parent (the gain strip
    // clears both lights and the read-out on one press).
    bool clicksOnThis = false, clicksOnChildren = false;
    getInterceptsMouseClicks (clicksOnThis, clicksOnChildren);
    clickThrough.setInterceptsMouseClicks (clicksOnThis, clicksOnChildren);
}

void PeakIndicator::placeStandIns()
{
    const auto area = detached ? getBounds() : getLocalBounds();
    painter.setBounds (area);
    clickThrough.setBounds (area);
}

void PeakIndicator::cachedResized()
{
    placeStandIns();
}

void PeakIndicator::cachedMoved()
{
    // The strip's layout may move a light without resizing it.
    placeStandIns();
}

void PeakIndicator::cachedInterceptsMouseOpenGLChanged (bool allowClicks, bool allowClicksOnChildren)
{
    clickThrough.setInterceptsMouseClicks (allowClicks, allowClicksOnChildren);
}
} // namespace zarq::FilmStrip
