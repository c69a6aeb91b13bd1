/*
 * Builds and drives the overlay drawn above the spectrum: marker lines and texts for sixteen band
 * frequencies, invisible buttons that pick the viewed band pair, and two draggable cut-off handles
 * bound to the processor's parameters. Tree callbacks store each band frequency into an atomic as
 * soon as it changes, then hand off to bandFrequencyArrived on the message thread, which updates
 * the labels and buttons and asks for a repaint. cachedResized lays out the children from the same
 * stored values, while cachedImagePaint reads only the atomics.
 */
#include "spectrum/SpectrumControls.h"

#include "processor/KovuIdentifiers.h"
#include "spectrum/FrequencyLabels.h"
#include "spectrum/SpectrumAxis.h"
#include "zarq/core/AbortableMessageLock.h"
#include "zarq/core/SharedValueTreeLock.h"

#include <cmath>

namespace
{
// Every band holds this frequency until its tree callback stores one; with all sixteen equal,
// updateLabelVisibility shows every label.
constexpr float unknownBandFrequency = 16.0f;
constexpr int initialHandleHeight = 250;
constexpr float wheelScale = 5.0e-5f;
constexpr int labelWidth = 50;
constexpr int labelHeight = 30;
constexpr int textIndent = 3;
constexpr int textWidth = 75;
constexpr int textHeight = 10;
constexpr int octaveTextTop = 1;
constexpr int frequencyTextTop = 12;

const juce::String handleTooltip ("Double click to toggle. Mouse wheel controls slope.");
// Parameter ID prefixes: each one makes a handle bound to prefix + "Cutoff", whose wheel and
// double click act on prefix + "Slope".
const juce::String handlePrefixes[] = { "highpass", "lowpass" };

juce::Colour octaveMarkerColour (bool viewed)
{
    return viewed ? juce::Colours::cyan.withAlpha ((juce::uint8) 0xcc)
                  : juce::Colours::cyan.withBrightness (0.9f).withAlpha ((juce::uint8) 0x99);
}

juce::Colour resonantMarkerColour (bool viewed)
{
    return juce::Colours::green.withAlpha ((juce::uint8) (viewed ? 0xe6 : 0xb2));
}
} // namespace

SpectrumControls::SpectrumControls (juce::AudioProcessorValueTreeState& parameterState, juce::ValueTree state)
    : pluginState (state),
      parameters (parameterState),
      frequencyRange (SpectrumAxis::range()),
      repaintAction (repaintIntervalMs, [this] { signalPaint (true); })
{
    tuneCallback = std::make_unique<zarq::APVTSCallback> (&parameters, "tuneFreq", nullptr, [this] (float) {
        setOctaveViewButtonPositions();
        signalPaint (true);
    });

    for (const auto& text : freqLabelText)
    {
        auto* label = frequencyLabels.add (new zarq::LabelCached (juce::String(), text));
        label->setEnabled (false);
        label->setInterceptsMouseClicks (false, false);
    }

    for (auto& frequency : bandFrequencies)
        frequency = unknownBandFrequency;

    const auto bandTrees = pluginState.getChildWithName (subFiltersTreeIdt);

    for (int band = 0; band < numBands; ++band)
    {
        // Children of the sub-filters tree are taken in order: bands 0 to 7 are the octave bands
        // and 8 to 15 the resonant ones, and cachedImagePaint pairs band p with band p + numPairs.
        const auto bandTree = bandTrees.getChild (band);

        // Stored on whichever thread changes the tree, so that painting sees it at
        // once; the component work follows on the message thread.
        treeCallbacks.add<float> (
            bandTree, frequencyIdt, [this, band] (float value) { bandFrequencies[(size_t) band] = value; }, true);
        bandHandOffs.add (new zarq::AsyncValueTreeCallback (
            bandTree, frequencyIdt, [this, band] (const juce::var& value) {
                bandFrequencies[(size_t) band] = (float) (double) value;
                bandFrequencyArrived (band);
            },
            false));
    }

    treeCallbacks.add<int> (
        pluginState, viewFilterIdt, [this] (int value) {
            // The tree holds the pair as 1 to 8, because the buttons write pair + 1; for example,
            // 3 selects pair 2. A value of 0 gives -1, which matches no pair, so nothing is
            // highlighted.
            viewIndex = value - 1;
            signalPaint (true);
        },
        true);

    treeCallbacks.add<int> (
        pluginState, overviewIdt, [this] (int) { signalPaint (true); }, true);

    for (int pair = 0; pair < numPairs; ++pair)
    {
        auto* button = bandViewButtons.add (new zarq::ToggleImageButtonCached (juce::String()));
        button->setButtonText ({});
        button->setColour (juce::ToggleButton::tickColourId, juce::Colours::white.withAlpha (0.0f));
        button->setColour (juce::ToggleButton::tickDisabledColourId, juce::Colours::white.withAlpha (0.0f));
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setAlpha (0.0f);
        button->onClick = [this, pair] { zarq::writePropertyLocked (pluginState, viewFilterIdt, pair + 1); };
    }

    for (const auto& prefix : handlePrefixes)
    {
        auto* handle = cutoffHandles.add (new zarq::DraggableControl (this));

        // Without a cutoff parameter the handle gets no horizontal binding, but its slope wheel
        // and double click are still set up.
        if (auto* cutoff = parameters.getParameter (prefix + "Cutoff"))
        {
            handle->horizontalBinding->setParameter (*cutoff);
            handle->updateName();
        }

        handle->wheelSlider = std::make_unique<zarq::DraggableControl::WheelSlider> (&parameters, prefix + "Slope", false);
        handle->wheelScale = wheelScale;
        handle->setTooltip (handleTooltip);
        handle->onDoubleClick = [this, prefix] (bool) { toggleSlope (prefix); };
        handle->handleArea = { 0, 0, handleWidth, initialHandleHeight };
        handle->refresh();
        handle->paintFunction = [this] (juce::Graphics& g, juce::Rectangle<int> area, juce::Point<int> centre,
                                        bool horizontalEngaged, bool, float, bool) { paintHandle (g, area, centre, horizontalEngaged); };
    }
}

SpectrumControls::~SpectrumControls()
{
    leaveRendererTree();

    // Nothing may call back into a half-destroyed overlay.
    bandHandOffs.clear (true);
    // The tune callback and the repaint timer go too, since both call signalPaint on this overlay.
    tuneCallback.reset();
    repaintAction.stopTimer();
}

int SpectrumControls::bandX (float frequency, int width) const
{
    // Frequencies off the axis are pinned to its ends: at width 800, 5 Hz gives 0 and 30 kHz gives
    // 800.
    const auto limited = juce::jlimit (SpectrumAxis::lowestFrequency, SpectrumAxis::highestFrequency, frequency);
    return (int) (frequencyRange.convertTo0to1 (limited) * (float) width);
}

void SpectrumControls::updateLabelVisibility()
{
    // Bands 0 and 8 are taken as the lowest of their groups and bands 7 and 15 as the highest, so
    // only these four bound the hidden span.
    const auto lowest = juce::jmin (bandFrequencies[0].load(), bandFrequencies[8].load());
    const auto highest = juce::jmax (bandFrequencies[7].load(), bandFrequencies[15].load());

    // Labels strictly between the two are hidden; for example, lowest 55 and highest 880 show 27.5
    // and 55, hide 110 to 440, and show 880 up to 20K.
    for (int i = 0; i < numLabels; ++i)
        frequencyLabels[i]->setVisible (frequencies[i] <= lowest || frequencies[i] >= highest);
}

void SpectrumControls::bandFrequencyArrived (int band)
{
    // While the overlay is hidden only the stored value changes; cachedResized later recomputes
    // labels and buttons from the stored values.
    if (! isShowing())
        return;

    updateLabelVisibility();

    if (band < numPairs)
        setOctaveViewButtonPositions();

    repaintAction.trigger();
}

void SpectrumControls::setOctaveViewButtonPositions()
{
    const auto width = (float) getWidth();

    if (width < 1.0f)
        return;

    const auto position = [&] (int band) { return frequencyRange.convertTo0to1 (juce::jlimit (SpectrumAxis::lowestFrequency, SpectrumAxis::highestFrequency, bandFrequencies[(size_t) band].load())) * width; };

    auto previousWidth = 0;

    for (int pair = 0; pair < numPairs; ++pair)
    {
        const auto left = position (pair);
        // The last pair has no next octave band, so it reuses the previous button's width; for
        // example, pair 6 spanning 640 to 700 gives pair 7, at left 700, a right edge of 760.
        const auto right = pair + 1 < numPairs ? position (pair + 1) : (float) ((int) left + previousWidth);
        const auto unlimitedWidth = (int) right - (int) left;
        previousWidth = unlimitedWidth;

        // The width is kept to at least one pixel, so bands that are out of order or coincide
        // still give a button at the octave line.
        bandViewButtons[pair]->setBounds ((int) left, 0, juce::jlimit (1, 9999, unlimitedWidth), getHeight());
    }
}

void SpectrumControls::cachedResized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    setOctaveViewButtonPositions();
    updateLabelVisibility();

    for (int i = 0; i < numLabels; ++i)
        frequencyLabels[i]->setBounds ((int) (frequencyRange.convertTo0to1 (frequencies[i]) * (float) width),
                                       height / 2 - labelHeight, labelWidth, labelHeight);

    for (auto* handle : cutoffHandles)
    {
        // Each handle spans the whole overlay, and its handle area is set to the new height before
        // refresh.
        handle->handleArea = { 0, 0, handleWidth, height };
        handle->refresh();
        handle->setBounds (0, 0, width, height);
    }
}

void SpectrumControls::addedToComponentAndRenderer (juce::Component*, zarq::OpenGLMasterRenderer* masterToJoin)
{
    for (auto* label : frequencyLabels)
    {
        label->setVisible (true);
        addChildComponent (label);
    }

    for (auto* button : bandViewButtons)
        button->addCachedAndMakeVisible (this, masterToJoin, true);

    for (auto* handle : cutoffHandles)
        handle->addCachedAndMakeVisible (this, masterToJoin, true);
}

void SpectrumControls::cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto width = area.getWidth();
    const auto height = area.getHeight();
    const auto viewed = viewIndex.load();

    // The texts need the message thread; on the render thread it is held only when
    // it can be had without a long wait, and never while the editor closes.
    const zarq::AbortableMessageLock::ScopedTryLock messageThread (context != nullptr ? &context->paintLock : nullptr);
    auto textsSkipped = false;

    for (int pair = 0; pair < numPairs; ++pair)
    {
        const auto isViewed = pair == viewed;
        const auto octaveFrequency = bandFrequencies[(size_t) pair].load();
        const auto octaveX = bandX (octaveFrequency, width);
        const auto resonantX = bandX (bandFrequencies[(size_t) (pair + numPairs)].load(), width);

        g.setColour (octaveMarkerColour (isViewed));

        if (height > 0)
            g.drawVerticalLine (octaveX, 0.0f, (float) height);

        g.setColour (resonantMarkerColour (isViewed));

        // The resonant marker starts at resonantMarkerTop, below the two text lines: the lower one
        // ends at 12 + 10 = 22.
        if (height > resonantMarkerTop)
            g.drawVerticalLine (resonantX, (float) resonantMarkerTop, (float) height);

        g.setColour (juce::Colours::cyan.withAlpha ((juce::uint8) 0x33));

        // Only the viewed pair shades the span between its two markers; when the markers coincide,
        // no span is drawn.
        if (isViewed && resonantX != octaveX)
            g.fillRect (juce::jmin (octaveX, resonantX), 0, std::abs (resonantX - octaveX), height);

        if (! messageThread.isLocked())
        {
            textsSkipped = true;
            continue;
        }

        g.setColour (juce::Colours::cyan.withAlpha ((juce::uint8) 0xcc));
        g.drawText ("Oct " + juce::String (pair + 1), octaveX + textIndent, octaveTextTop, textWidth, textHeight,
                    juce::Justification::left, true);
        // The frequency is cut to whole hertz, so 27.5 Hz shows as "27 Hz".
        g.drawText (juce::String ((int) octaveFrequency) + " Hz", octaveX + textIndent, frequencyTextTop, textWidth,
                    textHeight, juce::Justification::left, true);
    }

    // A frame that left out its texts asks for another, so the texts return once the message
    // thread can be had.
    if (textsSkipped)
        signalPaint (true);
}

void SpectrumControls::paintHandle (juce::Graphics& g, juce::Rectangle<int> area, juce::Point<int> centre, bool engaged) const
{
    g.setColour (engaged ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 0xb2));

    if (area.getHeight() > area.getY())
        g.drawVerticalLine (centre.x, (float) area.getY(), (float) area.getHeight());

    // The overlay's height as the renderer keeps it: this runs while the
    // handle is drawn, possibly on the render thread.
    const auto cx = (float) centre.x;
    const auto b = (float) area.getHeight();
    const auto h = (float) getOpenGLBounds().getHeight();

    const auto triangle = [&g] (float x1, float y1, float x2, float y2, float x3, float y3) {
        juce::Path arrow;
        arrow.addTriangle (x1, y1, x2, y2, x3, y3);
        g.fillPath (arrow);
    };

    // Each arrowhead is 9 pixels tall and 6 wide with its base 2 pixels from the line; the left
    // ones point left and the right ones point right.
    triangle (cx - 2.0f, 2.0f, cx - 8.0f, 6.5f, cx - 2.0f, 11.0f);
    triangle (cx + 2.0f, 2.0f, cx + 8.0f, 6.5f, cx + 2.0f, 11.0f);
    triangle (cx - 2.0f, b - 2.0f, cx - 8.0f, b - 6.5f, cx - 2.0f, b - 11.0f);
    triangle (cx + 2.0f, h - 2.0f, cx + 8.0f, h - 6.5f, cx + 2.0f, h - 11.0f);
}

void SpectrumControls::toggleSlope (const juce::String& prefix)
{
    auto* slope = parameters.getParameter (prefix + "Slope");

    if (slope == nullptr)
        return;

    // Works on normalised values: anything below the top goes to 1, and the top goes to 0.5; for
    // example, 0.25 goes to 1, and the next double click gives 0.5.
    const auto newValue = slope->getValue() < 1.0f ? 1.0f : 0.5f;
    // The gesture brackets the change so the host records it as one edit; listeners are told the
    // new value after it is set.
    slope->beginChangeGesture();
    slope->setValue (newValue);
    slope->sendValueChangedMessageToListeners (newValue);
    slope->endChangeGesture();
}
