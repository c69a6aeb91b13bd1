#include "zarq/widgets/VectorMeter.h"

#include "zarq/core/AbortableMessageLock.h"
#include "zarq/rendering/WindowOpenGLContext.h"

#include <cmath>

namespace zarq
{
VectorMeter::VectorMeter (juce::String name)
    : CachedImageComponent (name),
      overlay (*this)
{
    setInterceptsMouseClicks (false, false);
    setupBorderAndMarkers();
    setContinuousRendering (true);

    addAndMakeVisible (overlay);
    addChildOpenGLSubRenderer (&overlay);
    overlay.popUpDisplay = popUpDisplay;
    overlay.setVisible (true);
}

VectorMeter::~VectorMeter()
{
    // No frame may draw the bar or the markers once members start to go.
    leaveRendererTree();
}

void VectorMeter::setupBorderAndMarkers()
{
    markersPainter = [this] (juce::Graphics& g, juce::Rectangle<int> layerArea, juce::NormalisableRange<float>& levelRange) {
        paintMarkers (g, layerArea, levelRange);
    };

    // The overlay covers the meter exactly, so the area of its image is its
    // bounds (read without touching the component off the message thread).
    overlay.paintFunction = [this] (juce::Graphics& g, juce::Rectangle<int> overlayArea) {
        if (markersPainter != nullptr)
            markersPainter (g, overlayArea, range);
    };
}

void VectorMeter::setTapToRead (GainTap<float>& tap)
{
    auto newReader = std::make_unique<GainTap<float>::Reader> (tap);

    newReader->onValue = [this] (float newLevel) { setLevel (newLevel); };

    // The new reader is registered before the old one leaves its tap.
    reader = std::move (newReader);
}

void VectorMeter::setLevel (float newLevel)
{
    // NaN, which no clamp catches, draws as silence.
    level = std::isnan (newLevel) ? 0.0f : juce::jlimit (0.0f, 1.0f, newLevel);

    // The taps deliver every tick, mostly the level already shown: a frame
    // is asked for only when a row of the bar moves. A bar not yet drawn at
    // any height always asks.
    const auto height = drawnHeight.load();
    const auto tops = zoneTops (level.load(), height);

    if (height >= 0 && tops == signalledTops)
        return;

    signalledTops = tops;
    signalPaint (true);
}

std::array<int, 3> VectorMeter::zoneTops (float levelToDraw, int height) const
{
    const auto rowOf = [this, height] (float value) { return (int) std::round ((double) height * (1.0 - (double) range.convertTo0to1 (value))); };

    return { rowOf (juce::jmin (midZoneStart, levelToDraw)),
             levelToDraw > midZoneStart ? rowOf (juce::jmin (highZoneStart, levelToDraw)) : -1,
             levelToDraw > highZoneStart ? rowOf (juce::jmin (1.0f, levelToDraw)) : -1 };
}

void VectorMeter::cachedResized()
{
    overlay.setBounds (0, 0, getWidth(), getHeight());
}

void VectorMeter::cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto currentLevel = level.load();
    const auto height = (double) area.getHeight();
    drawnHeight = area.getHeight();
    const auto position = [this] (float value) { return (double) range.convertTo0to1 (value); };
    const auto row = [height] (double proportion) { return (int) std::round (height * (1.0 - proportion)); };

    g.setColour (backgroundColour);
    g.fillRect (area);

    // Each zone runs from the row where the one below it ends up to the
    // lower of its own top and the level.
    const auto fillZone = [&] (float zoneTop, juce::Colour colour, double bottom) {
        const auto top = row (juce::jmin (position (zoneTop), position (currentLevel)));
        g.setColour (colour);
        g.fillRect (area.getX(), top, area.getWidth(), (int) (bottom - top));
    };

    fillZone (midZoneStart, lowZoneColour, height);

    if (currentLevel > midZoneStart)
        fillZone (highZoneStart, midZoneColour, row (position (midZoneStart)));

    if (currentLevel > highZoneStart)
        fillZone (1.0f, highZoneColour, row (position (highZoneStart)));
}

void VectorMeter::paintMarkers (juce::Graphics& g, juce::Rectangle<int> layerArea, juce::NormalisableRange<float>& levelRange)
{
    const auto width = layerArea.getWidth();
    const auto height = layerArea.getHeight();

    g.setColour (juce::Colours::black);

    {
        // Text drawing needs the message thread held; the overlay may be
        // drawn on the render thread, which must never wait for it for good.
        auto* windowContext = overlay.context;
        const AbortableMessageLock::ScopedTryLock messageThread (windowContext != nullptr ? &windowContext->paintLock : nullptr);

        if (messageThread.isLocked())
        {
            g.setFont (10.0f);

            for (const auto decibels : markerDecibels)
            {
                const auto gain = decibels > -100 ? std::pow (10.0f, (float) decibels * 0.05f) : 0.0f;
                const auto y = (int) ((1.0f - levelRange.convertTo0to1 (gain)) * (float) height);
                const auto leftPart = 0.3f * (float) width;

                if (leftPart > 0.0f)
                    g.fillRect (0.0f, (float) y, leftPart, 1.0f);

                if ((float) width > leftPart)
                    g.fillRect (leftPart, (float) y, (float) width - leftPart, 1.0f);

                g.drawText (juce::String ((float) -decibels), juce::Rectangle<int> (layerArea.getX(), y, width, 15),
                            juce::Justification::centred, true);
            }
        }
        else
        {
            overlay.signalPaint (true);
        }
    }

    g.drawRect (layerArea.getX(), layerArea.getY(), juce::jmax (0, width), height, 1);
}
} // namespace zarq
