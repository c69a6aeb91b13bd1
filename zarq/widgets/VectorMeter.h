#pragma once

#include "zarq/dsp/GainTap.h"
#include "zarq/rendering/CachedImageComponent.h"
#include "zarq/rendering/CachedImageDummyComponent.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace zarq
{
/** A vertical level meter drawn with vector operations only: a dark
    background and a bar, green up to -12 dB, yellow up to -3 dB and red
    above, fed by one level tap. Marker lines with their dB labels and a
    border lie on a cached layer of their own above the bar, so that the
    frequent bar redraws never lay out text.

    The bar may be drawn on the render thread; levels arrive on the message
    thread. The meter takes no mouse clicks. */
class VectorMeter : public CachedImageComponent<juce::Component>
{
public:
    using MarkersPainter = std::function<void (juce::Graphics&, juce::Rectangle<int>, juce::NormalisableRange<float>&)>;

    explicit VectorMeter (juce::String name);
    ~VectorMeter() override;

    /** Reads tap from now on (replacing the tap read so far). Message thread. */
    void setTapToRead (GainTap<float>& tap);

    /** The background and the bar for the current level. */
    void cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area) override;

    void cachedResized() override;

    void addedToComponentAndRenderer (juce::Component*, OpenGLMasterRenderer*) override {}

    /** Installs the built-in marker painter and routes the overlay's drawing
        to markersPainter. */
    void setupBorderAndMarkers();

    /** The built-in marker layer: lines and labels (only while the message
        thread can be held; otherwise the overlay is asked for another pass),
        then the border. */
    void paintMarkers (juce::Graphics& g, juce::Rectangle<int> layerArea, juce::NormalisableRange<float>& levelRange);

    /** The levels at which the yellow and the red zone start. */
    static constexpr float midZoneStart = 0.25118864f; // -12 dB
    static constexpr float highZoneStart = 0.70794576f; //  -3 dB

    /** The marker levels in dB, top to bottom. */
    static constexpr int markerDecibels[] { -3, -6, -12, -18, -24, -36, -48, -60, -80 };

    std::unique_ptr<GainTap<float>::Reader> reader;

    /** The latest level, clamped to 0..1 (NaN gives 0). */
    std::atomic<float> level { 0.0f };

    /** The rows where the bar's zones start at a level in a bar of the given
        height (-1 for a zone the level does not reach): two levels with the
        same rows draw the same picture. */
    std::array<int, 3> zoneTops (float levelToDraw, int height) const;

    /** Takes a new level: asks for a redraw only when the bar would be drawn
        differently from the last level that asked for one. */
    void setLevel (float newLevel);

    /** Linear level to a fraction of the height: -24 dB sits half way. */
    juce::NormalisableRange<float> range { 0.0f, 1.0f, 0.0f, 0.2508583f, false };

    juce::Colour lowZoneColour = juce::Colours::green;
    juce::Colour midZoneColour = juce::Colours::yellow.darker (0.3f);
    juce::Colour highZoneColour = juce::Colours::red.darker (0.4f);
    juce::Colour backgroundColour { 0xff1c1c1c };

    MarkersPainter markersPainter;

    /** The marker layer, covering the meter. */
    CachedImageDummyComponent overlay;

private:
    // The height of the last bar drawn (any thread), and the rows of the last
    // level that asked for a redraw (message thread).
    std::atomic<int> drawnHeight { -1 };
    std::array<int, 3> signalledTops { -2, -2, -2 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VectorMeter)
};
} // namespace zarq
