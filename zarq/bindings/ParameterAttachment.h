#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace zarq
{
/** What a control binding shares, whether it binds a host parameter or a
    value-tree property: a setter that puts a value onto the control, the
    newest value from either side and one flag per side saying that a change
    waits for the binding's timed action.

    The flags and the pending value are atomics: the bound source may change
    on any thread. Everything else belongs to the message thread. */
class ParameterAttachment
{
public:
    ParameterAttachment() = default;
    virtual ~ParameterAttachment() = default;

    /** Makes the next timed action put the bound value onto the control. */
    virtual void sendInitialUpdate() = 0;

    /** The control asks for this value (in the bound source's units). */
    virtual void setValueFromAttached (float value) = 0;

    virtual juce::NormalisableRange<double> getNormalisableRange() = 0;

    /** The control asks for the value this text stands for. */
    virtual void setValueFromAttached (const juce::String& text) = 0;

    virtual juce::String getText() = 0;
    virtual juce::String getTextFromValue (double value) = 0;
    virtual juce::String getParameterName() = 0;

    /** Raised while the binding's setter updates the control, so that the
        control's own change notifications are not sent back (and the timed
        action waits). Message thread only. */
    bool controlUpdating = false;

    /** Puts a value, in the bound source's units, onto the control. */
    std::function<void (float)> setter;

    std::atomic<float> pendingValue { 0.0f };
    std::atomic<bool> fromSource { false };
    std::atomic<bool> fromControl { false };

    /** Used for snapping by the value-tree bindings only. */
    std::unique_ptr<juce::NormalisableRange<double>> range;

private:
    JUCE_DECLARE_NON_COPYABLE (ParameterAttachment)
};
} // namespace zarq
