#pragma once

#include "zarq/gui/bindings/ValueTreeButtonAttachment.h"
#include "zarq/gui/bindings/ValueTreeSliderAttachment.h"
#include "zarq/gui/bindings/SliderUpdater.h"

#include <memory>
#include <type_traits>

namespace zarq
{
/** A control bound to one value-tree property through a value-tree
    attachment (changes cross at the 24 Hz tick). Buttons bind their toggle
    state, rate-limited sliders their value. It is named after the property
    with the prefix "VTButton" or "VTSlider". Message thread only, except
    setPropertyName. */
template <typename T>
class ValueTreeComponent : public T
{
public:
    static constexpr bool isButton = std::is_base_of_v<juce::Button, T>;

    static_assert (isButton || std::is_base_of_v<SliderUpdater::RateLimitedSlider, T>,
                   "ValueTreeComponent binds buttons and rate-limited sliders");

    using Attachment = std::conditional_t<isButton, ValueTreeButtonAttachment, ValueTreeSliderAttachment>;

    /** Builds the control and binds it; the attachment shows the property's
        current value at once. Buttons ignore the range (0 to 1 in steps of
        1 is used). */
    ValueTreeComponent (juce::ValueTree tree,
                        const juce::Identifier& property,
                        juce::NormalisableRange<double> range = juce::NormalisableRange<double> (0.0, 1.0),
                        ValueTreeAttachment::ValueToText valueToText = nullptr,
                        ValueTreeAttachment::TextToValue textToValue = nullptr)
        : ValueTreeComponent (std::bool_constant<std::is_default_constructible_v<T>> {},
                              std::move (tree), property, std::move (range),
                              std::move (valueToText), std::move (textToValue))
    {
    }

    ~ValueTreeComponent() override
    {
        attachment.reset();
    }

    /** Names the component prefix + " " + name: at once on the message
        thread, otherwise through a call posted to it (dropped if the
        component is gone by then). */
    void setPropertyName (const juce::String& name)
    {
        const auto fullName = juce::String (isButton ? "VTButton" : "VTSlider") + " " + name;

        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            this->setName (fullName);
            return;
        }

        juce::MessageManager::callAsync ([target = self, fullName]
        {
            if (auto* component = target.getComponent())
                component->setName (fullName);
        });
    }

    std::unique_ptr<Attachment> attachment;

private:
    template <typename... Rest>
    ValueTreeComponent (std::true_type, Rest&&... rest)
    {
        bind (std::forward<Rest> (rest)...);
    }

    // Controls without a default constructor take a name; theirs is empty.
    template <typename... Rest>
    ValueTreeComponent (std::false_type, Rest&&... rest)
        : T (juce::String())
    {
        bind (std::forward<Rest> (rest)...);
    }

    void bind (juce::ValueTree tree,
               const juce::Identifier& property,
               juce::NormalisableRange<double> range,
               ValueTreeAttachment::ValueToText valueToText,
               ValueTreeAttachment::TextToValue textToValue)
    {
        attachment.reset();

        if constexpr (! isButton)
        {
            this->valueChangedFns.clear();
            this->initValueChangedFns();
        }

        attachment = std::make_unique<Attachment> (*this, tree, property, range, std::move (valueToText), std::move (textToValue));
        setPropertyName (property.toString());
    }

    // Made here, on the message thread: a safe pointer must not be created
    // on another thread while this component may be destroyed.
    juce::Component::SafePointer<juce::Component> self { this };
};
} // namespace zarq
