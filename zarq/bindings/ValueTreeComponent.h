#pragma once

#include "zarq/bindings/SliderUpdater.h"
#include "zarq/bindings/ValueTreeButtonAttachment.h"
#include "zarq/bindings/ValueTreeSliderAttachment.h"

#include <memory>
#include <type_traits>

namespace zarq
{
/** A control bound to one value-tree property through a value-tree
    attachment (changes cross at the 24 Hz tick). Buttons bind their toggle
    state, rate-limited sliders their value. It is named after the property
    with the prefix "VTButton" or "VTSlider". Message thread only, except
    setPropertyName.

    It can be built bound (tree, property, range), or unbound: default
    constructed, or given only the tree and range (setTree does the same
    later), and bound afterwards by setPropertyName. */
template <typename T>
class ValueTreeComponent : public T
{
public:
    static constexpr bool isButton = std::is_base_of_v<juce::Button, T>;

    static_assert (isButton || std::is_base_of_v<SliderUpdater::RateLimitedSlider, T>,
                   "ValueTreeComponent binds buttons and rate-limited sliders");

    using Attachment = std::conditional_t<isButton, ValueTreeButtonAttachment, ValueTreeSliderAttachment>;

    /** Binds nothing (no tree yet). */
    ValueTreeComponent()
        : ValueTreeComponent (std::bool_constant<std::is_default_constructible_v<T>> {})
    {
    }

    /** Keeps the tree, range and text functions; binds nothing until
        setPropertyName names the property. */
    ValueTreeComponent (juce::ValueTree tree,
                        juce::NormalisableRange<double> range,
                        ValueTreeAttachment::ValueToText valueToText = nullptr,
                        ValueTreeAttachment::TextToValue textToValue = nullptr)
        : ValueTreeComponent()
    {
        setTree (std::move (tree), std::move (range), std::move (valueToText), std::move (textToValue));
    }

    /** Builds the control and binds it; the attachment shows the property's
        current value at once. Buttons ignore the range (0 to 1 in steps of
        1 is used). */
    ValueTreeComponent (juce::ValueTree tree,
                        const juce::Identifier& property,
                        juce::NormalisableRange<double> range = juce::NormalisableRange<double> (0.0, 1.0),
                        ValueTreeAttachment::ValueToText valueToText = nullptr,
                        ValueTreeAttachment::TextToValue textToValue = nullptr)
        : ValueTreeComponent (std::move (tree), std::move (range), std::move (valueToText), std::move (textToValue))
    {
        bind (property);
    }

    ~ValueTreeComponent() override
    {
        attachment.reset();
    }

    /** Sets the tree, range and text functions used by the next binding;
        the current binding, if any, is kept until setPropertyName. */
    void setTree (juce::ValueTree tree,
                  juce::NormalisableRange<double> range = juce::NormalisableRange<double> (0.0, 1.0),
                  ValueTreeAttachment::ValueToText valueToText = nullptr,
                  ValueTreeAttachment::TextToValue textToValue = nullptr)
    {
        boundTree = std::move (tree);
        boundRange = std::move (range);
        boundValueToText = std::move (valueToText);
        boundTextToValue = std::move (textToValue);
    }

    /** Binds the control to property `name` of the tree (a control already
        bound to it stays bound) and names it prefix + " " + name: at once on
        the message thread, otherwise through a call posted to it (dropped if
        the component is gone by then). Without a tree it only names. */
    void setPropertyName (const juce::String& name)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            bind (name);
            return;
        }

        juce::MessageManager::callAsync ([target = self, name] {
            if (auto* component = dynamic_cast<ValueTreeComponent*> (target.getComponent()))
                component->bind (name);
        });
    }

    /** The bound property, or an empty identifier. */
    juce::Identifier getPropertyName() const
    {
        return attachment != nullptr ? attachment->attachment.property : juce::Identifier();
    }

    std::unique_ptr<Attachment> attachment;

private:
    ValueTreeComponent (std::true_type)
    {
    }

    // Controls without a default constructor take a name; theirs is empty.
    ValueTreeComponent (std::false_type)
        : T (juce::String())
    {
    }

    void bind (const juce::Identifier& property)
    {
        this->setName (juce::String (isButton ? "VTButton" : "VTSlider") + " " + property.toString());

        if (! boundTree.isValid() || property.isNull())
            return;

        if (attachment != nullptr && attachment->attachment.property == property && attachment->attachment.tree == boundTree)
            return;

        attachment.reset();

        if constexpr (! isButton)
        {
            this->valueChangedFns.clear();
            this->initValueChangedFns();
        }

        attachment = std::make_unique<Attachment> (*this, boundTree, property, boundRange, boundValueToText, boundTextToValue);
    }

    juce::ValueTree boundTree;
    juce::NormalisableRange<double> boundRange { 0.0, 1.0 };
    ValueTreeAttachment::ValueToText boundValueToText;
    ValueTreeAttachment::TextToValue boundTextToValue;

    // Made here, on the message thread: a safe pointer must not be created
    // on another thread while this component may be destroyed.
    juce::Component::SafePointer<juce::Component> self { this };
};
} // namespace zarq
