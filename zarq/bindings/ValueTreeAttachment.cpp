#include "zarq/bindings/ValueTreeAttachment.h"

#include "zarq/core/SharedValueTreeLock.h"
#include "zarq/core/TypedText.h"

#include <cmath>
#include <limits>
#include <utility>

namespace zarq
{
namespace
{
/** Equal within the float epsilon relative to the larger magnitude, or
    within the smallest normal float; values that are not finite only when
    exactly equal. */
bool approximatelyEqual (float a, float b)
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
}

float toFloat (const juce::var& value)
{
    return (float) (double) value;
}
} // namespace

ValueTreeAttachment::ValueTreeAttachment (juce::ValueTree treeToUse,
                                          const juce::Identifier& propertyToUse,
                                          juce::NormalisableRange<double> rangeToUse,
                                          TextToValue textToValueToUse,
                                          ValueToText valueToTextToUse,
                                          std::function<void (float)> setterToUse)
    : tree (treeToUse),
      property (propertyToUse)
{
    if (juce::jmax (rangeToUse.start, rangeToUse.end) - rangeToUse.start > 1.0)
        range = std::make_unique<juce::NormalisableRange<double>> (rangeToUse);

    setter = std::move (setterToUse);

    valueToText = valueToTextToUse != nullptr ? std::move (valueToTextToUse)
                                              : ValueToText ([] (double value) { return juce::String (value, 4); });

    if (textToValueToUse != nullptr)
    {
        textToValue = std::move (textToValueToUse);
    }
    else
    {
        // A number, bare or in the unit the texts at the ends of the range
        // show; any other text reads as NaN, which stores nothing.
        const auto unit = TypedText::unitShownBy (valueToText (rangeToUse.start), valueToText (rangeToUse.end));

        textToValue = [unit] (const juce::String& text) {
            const auto reading = TypedText::readValue (text, unit);
            return reading.has_value() ? reading->value : std::numeric_limits<double>::quiet_NaN();
        };
    }

    const SharedValueTreeLock::ScopedLock sl (SharedValueTreeLock::get());
    tree.addListener (this);
}

ValueTreeAttachment::~ValueTreeAttachment()
{
    // A writer on another thread calls the listeners inside the lock: once
    // this returns, none is running here any more.
    const SharedValueTreeLock::ScopedLock sl (SharedValueTreeLock::get());
    tree.removeListener (this);
}

float ValueTreeAttachment::readProperty() const
{
    const SharedValueTreeLock::ScopedLock sl (SharedValueTreeLock::get());
    return toFloat (tree[property]);
}

double ValueTreeAttachment::snap (double value) const
{
    return range != nullptr ? range->snapToLegalValue (value) : value;
}

void ValueTreeAttachment::sendInitialUpdate()
{
    setter (readProperty());
}

void ValueTreeAttachment::setValueFromAttached (float value)
{
    // A value that is not a finite number (a typed "nan" or "inf") is never
    // stored: the control shows the stored value again at the next tick.
    if (! std::isfinite (value))
    {
        fromSource.store (true);
        return;
    }

    pendingValue.store (value);
    fromControl.store (true);

    if (range == nullptr)
        return;

    // Message thread: never waits for a writer on another thread. While the
    // tree is busy the tick, which takes the lock, makes this check.
    const SharedValueTreeLock::ScopedTryLock sl (SharedValueTreeLock::get());
    limitCheckPending = ! sl.isLocked();

    if (sl.isLocked())
        showLimitForValueBeyondIt (value);
}

void ValueTreeAttachment::showLimitForValueBeyondIt (float value)
{
    // At either end of the range a value beyond it would not change the tree
    // and so would never be echoed: put the limit onto the control now.
    const auto current = toFloat (tree[property]);

    if (approximatelyEqual (current, (float) range->start)
        || approximatelyEqual (current, (float) juce::jmax (range->start, range->end)))
    {
        setter ((float) snap (value));
    }
}

juce::NormalisableRange<double> ValueTreeAttachment::getNormalisableRange()
{
    return range != nullptr ? *range : juce::NormalisableRange<double>();
}

void ValueTreeAttachment::setValueFromAttached (const juce::String& text)
{
    setValueFromAttached ((float) textToValue (text));
}

juce::String ValueTreeAttachment::getText()
{
    return valueToText ((double) pendingValue.load());
}

juce::String ValueTreeAttachment::getTextFromValue (double value)
{
    return valueToText (snap (value));
}

juce::String ValueTreeAttachment::getParameterName()
{
    return property.toString();
}

void ValueTreeAttachment::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& changedProperty)
{
    if (changedProperty != property)
        return;

    pendingValue.store ((float) snap ((double) toFloat (changedTree[changedProperty])));
    fromSource.store (true);
}

float ValueTreeAttachment::getValueFromText (const juce::String& text)
{
    // Snapping would turn an infinity into the end of the range.
    const auto value = textToValue (text);
    return std::isfinite (value) ? (float) snap (value) : std::numeric_limits<float>::quiet_NaN();
}

void ValueTreeAttachment::setPropertyValue (float value)
{
    const SharedValueTreeLock::ScopedLock sl (SharedValueTreeLock::get());
    tree.setProperty (property, (double) (float) snap ((double) value), nullptr);
}

void ValueTreeAttachment::handleGlobalTimedAction()
{
    if (controlUpdating)
        return;

    if (fromControl.load())
    {
        // Never wait for another thread's tree write inside the tick: while
        // the tree is busy both flags stay raised for the next tick.
        const SharedValueTreeLock::ScopedTryLock sl (SharedValueTreeLock::get());

        if (! sl.isLocked())
            return;

        if (std::exchange (limitCheckPending, false) && range != nullptr)
            showLimitForValueBeyondIt (pendingValue.load());

        // The write notifies this attachment synchronously when it changes
        // the property, so the snapped value comes back and is shown below.
        if (fromControl.exchange (false))
            setPropertyValue (pendingValue.load());
    }

    if (fromSource.exchange (false))
        setter (pendingValue.load());
}
} // namespace zarq
