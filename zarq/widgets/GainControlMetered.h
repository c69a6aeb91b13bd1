#pragma once

#include "zarq/bindings/APVTSComponent.h"
#include "zarq/dsp/GainProcessor.h"
#include "zarq/rendering/CachedImageComponent.h"
#include "zarq/widgets/APVTSValueBox.h"
#include "zarq/widgets/ChangeListenerRAII.h"
#include "zarq/widgets/FloatingImageSlider.h"
#include "zarq/widgets/GainStripLayout.h"
#include "zarq/widgets/LevelDisplay.h"
#include "zarq/widgets/MeterChannels.h"
#include "zarq/widgets/PeakIndicator.h"
#include "zarq/widgets/PopUpDisplay.h"
#include "zarq/widgets/VectorMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace zarq
{
/** Everything about one gain stage in a vertical strip: a fader and a value
    box bound to the stage's gain parameter, a meter and a clip light per
    channel, and a read-out of the highest level reached.

    A press on the strip outside the fader and the value box (on a clip
    light, on the read-out or on a bare part of the strip) clears both lights
    and resets the read-out. When the stage is prepared for another channel
    count the meters, the lights and the read-out follow it. Message thread
    only; the stage and the parameter state must outlive the strip. */
template <typename Fader>
class GainControlMetered : public CachedImageComponent<juce::Component>,
                           public ChangeListenerRAII
{
public:
    using Layout = std::function<void (juce::Rectangle<int>,
                                       Fader&,
                                       APVTSValueBox&,
                                       VectorMeter&,
                                       VectorMeter&,
                                       FilmStrip::PeakIndicator&,
                                       FilmStrip::PeakIndicator&,
                                       LevelDisplay&)>;

    GainControlMetered (GainProcessor<float, true>& stage,
                        juce::AudioProcessorValueTreeState& valueTreeState,
                        const juce::String& parameterID)
        : taps (stage.taps),
          fader (&valueTreeState, parameterID, false),
          valueBox (&valueTreeState, parameterID),
          leftMeter ("left meter " + parameterID),
          rightMeter ("right meter " + parameterID),
          levelDisplay (taps)
    {
        bindToTaps();

        // After the read-out, which registered itself while it was built.
        addAsChangeListenerTo (taps);

        valueBox.setFont (juce::Font (11.0f));
        fader.displayRange = valueTreeState.getParameterRange (parameterID);
        fader.setVelocityBasedMode (false);
        fader.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

        addChild (leftMeter);
        addChild (rightMeter);
        addChild (leftPeak);
        addChild (rightPeak);
        addChild (fader);
        addChild (valueBox);
        addChild (levelDisplay);

        layout = defaultLayout;

        // The lights and the read-out take their presses from the strip, so
        // that one press clears all three.
        for (auto* child : std::initializer_list<juce::Component*> { &leftPeak, &rightPeak, &levelDisplay, &leftMeter, &rightMeter })
            child->setInterceptsMouseClicks (false, false);

        for (auto* listener : std::initializer_list<juce::MouseListener*> { &leftPeak, &rightPeak, &levelDisplay })
            addMouseListener (listener, false);
    }

    ~GainControlMetered() override
    {
        for (auto* listener : std::initializer_list<juce::MouseListener*> { &leftPeak, &rightPeak, &levelDisplay })
            removeMouseListener (listener);

        leaveRendererTree();
    }

    void cachedResized() override
    {
        if (layout != nullptr)
            layout (getLocalBounds(), fader, valueBox, leftMeter, rightMeter, leftPeak, rightPeak, levelDisplay);

        // A drag over the fader's height sweeps the whole range.
        if (fader.getHeight() != 0)
            fader.setMouseDragSensitivity (fader.getHeight());
    }

    void addedToComponentAndRenderer (juce::Component*, OpenGLMasterRenderer*) override {}

    /** The stage was prepared again: the lights and the meters read the taps
        of the current channel count (the read-out follows on its own). */
    void changeListenerCallback (juce::ChangeBroadcaster*) override { bindToTaps(); }

    /** The layout of the editor's strips (GainStripLayout). */
    static void defaultLayout (juce::Rectangle<int> stripBounds,
                               Fader& faderToPlace,
                               APVTSValueBox& box,
                               VectorMeter& left,
                               VectorMeter& right,
                               FilmStrip::PeakIndicator& leftLight,
                               FilmStrip::PeakIndicator& rightLight,
                               LevelDisplay& readOut)
    {
        const GainStripLayout placed (stripBounds.getWidth(), stripBounds.getHeight());
        left.setBounds (placed.leftMeter);
        right.setBounds (placed.rightMeter);
        leftLight.setBounds (placed.leftPeak);
        rightLight.setBounds (placed.rightPeak);
        faderToPlace.setBounds (placed.fader);
        readOut.setBounds (placed.levelDisplay);
        box.setBounds (placed.valueBox);
    }

    MultiChannelTaps<float>& taps;
    Fader fader;
    APVTSValueBox valueBox;
    VectorMeter leftMeter, rightMeter;
    FilmStrip::PeakIndicator leftPeak, rightPeak;
    LevelDisplay levelDisplay;

    /** Places the seven children in the strip's bounds; the default layout
        from construction on. */
    Layout layout;

private:
    /** Left-hand children read tap 0, right-hand ones tap 1 when the taps
        have two or more channels, else tap 0 as well. */
    void bindToTaps()
    {
        auto* leftTap = taps.taps[0];
        auto* rightTap = taps.taps[rightChannelTapIndex (taps.getChannelCount())];

        if (leftTap == nullptr || rightTap == nullptr)
            return;

        leftPeak.setTapToRead (*leftTap);
        rightPeak.setTapToRead (*rightTap);
        leftMeter.setTapToRead (*leftTap);
        rightMeter.setTapToRead (*rightTap);
    }

    void addChild (juce::Component& child)
    {
        addAndMakeVisible (child);

        if (auto* renderer = dynamic_cast<OpenGLSubRenderer*> (&child))
        {
            addChildOpenGLSubRenderer (renderer);

            if (auto* holder = dynamic_cast<PopUpDisplayHolder*> (&child))
                holder->popUpDisplay = popUpDisplay;
        }

        child.setVisible (true);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainControlMetered)
};

extern template class GainControlMetered<APVTSComponent<FilmStrip::FloatingImageSlider>>;
} // namespace zarq
