#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zarq
{
/** A transparent component that lies where its target is and forwards every
    mouse event it receives, unchanged, to the target's own handlers: the
    target may be hidden for the framework and still be used with the
    mouse. Its name and cursor follow the target's. The main target must
    outlive it; targets destroyed meanwhile are skipped. */
class MouseEventPassThrough : public juce::Component,
                              public juce::SettableTooltipClient
{
public:
    explicit MouseEventPassThrough (juce::Component* target);
    ~MouseEventPassThrough() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& event, float scaleFactor) override;

    void visibilityChanged() override;

    /** While the target is hidden and this is showing, the target takes
        these bounds (both share a parent) and its resized() is called. */
    void resized() override;

    std::vector<juce::Component::SafePointer<juce::Component>> targets;
    juce::Component* mainTarget;
    bool resizingTarget = false;

private:
    template <typename Callback>
    void forward (Callback&& callback);

    void takeTargetName();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MouseEventPassThrough)
};
} // namespace zarq
