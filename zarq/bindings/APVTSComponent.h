#pragma once

#include "zarq/bindings/APVTSButtonAttachment.h"
#include "zarq/bindings/APVTSComponentTraits.h"
#include "zarq/bindings/APVTSHelp.h"
#include "zarq/bindings/APVTSSliderAttachment.h"
#include "zarq/bindings/SliderUpdater.h"

#include <memory>
#include <type_traits>

namespace zarq
{
namespace APVTSComponentDetail
{
template <typename T>
using AttachmentFor = std::conditional_t<std::is_base_of_v<juce::Button, T>,
                                         APVTSButtonAttachment,
                                         APVTSSliderAttachment>;
} // namespace APVTSComponentDetail

/** A control of the widget set bound to a host parameter by identifier: it
    is named after the identifier, follows and changes the parameter through
    an attachment (no undo manager) and can be rebound with setParameter.

    Buttons bind their toggle state; sliders (rate-limited sliders and the
    controls built on them) bind their value. What else the binding does for
    a control type is chosen by APVTSComponentTraits<T> (film-strip painter
    name, pop-up text). A copy, or a move, is a fresh control bound to the
    same parameter, so bound controls can live in a std::vector. The
    parameter state must outlive the component. Message thread only. */
template <typename T>
class APVTSComponent : public T
{
public:
    static constexpr bool isButton = std::is_base_of_v<juce::Button, T>;

    static_assert (isButton || std::is_base_of_v<SliderUpdater::RateLimitedSlider, T>,
                   "APVTSComponent binds buttons and rate-limited sliders");

    APVTSComponent (juce::AudioProcessorValueTreeState* state, const juce::String& identifier, bool useDefaultStyle)
        : defaultStyle (useDefaultStyle),
          parameterID (identifier),
          parameter (state->getParameter (identifier)),
          parameterState (state)
    {
        if (defaultStyle)
        {
            if constexpr (isButton)
                this->setMouseCursor (juce::MouseCursor::PointingHandCursor);
            else
                APVTSHelp::initDefaultStyle (this);
        }

        setParameter (parameterID);
    }

    APVTSComponent (const APVTSComponent& other)
        : APVTSComponent (other.parameterState, other.parameterID, other.defaultStyle)
    {
    }

    /** Components cannot be moved: this builds a fresh control bound like
        other, which keeps its own binding until it is destroyed. */
    APVTSComponent (APVTSComponent&& other)
        : APVTSComponent (other.parameterState, other.parameterID, other.defaultStyle)
    {
    }

    APVTSComponent& operator= (const APVTSComponent&) = delete;
    APVTSComponent& operator= (APVTSComponent&&) = delete;

    using Traits = APVTSComponentTraits<T>;

    ~APVTSComponent() override
    {
        parameterID = {};
        attachment.reset();
    }

    /** Rebinds the control to the parameter with this identifier. The old
        binding goes first, so none of its hooks survives. */
    void setParameter (const juce::String& identifier)
    {
        attachment.reset();

        parameterID = identifier;
        parameter = parameterState->getParameter (identifier);
        this->setName (identifier);

        if constexpr (isButton)
        {
            bindButton();
        }
        else
        {
            bindSlider();
        }
    }

    bool defaultStyle;
    std::unique_ptr<APVTSComponentDetail::AttachmentFor<T>> attachment;
    juce::String parameterID;
    juce::RangedAudioParameter* parameter;
    juce::AudioProcessorValueTreeState* parameterState;

private:
    void bindButton()
    {
        // Binding to a missing parameter is a programming error; the control
        // then stays unbound rather than crashing.
        jassert (parameter != nullptr);

        if (parameter != nullptr)
            attachment = std::make_unique<APVTSButtonAttachment> (*parameter, *this, nullptr);

        this->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    void bindSlider()
    {
        if constexpr (Traits::namesFilmStripPainter)
            this->painter.setName (parameterID + " Film Strip");

        this->valueChangedFns.clear();
        this->initValueChangedFns();

        jassert (parameter != nullptr);

        if (parameter != nullptr)
            attachment = std::make_unique<APVTSSliderAttachment> (*parameter, *this, nullptr);

        if constexpr (Traits::showsParameterInPopUp)
        {
            showParameterTextInPopUp();

            this->valueChangedFns.push_back ([this] {
                if (this->popUpEnabled && parameter != nullptr)
                    showParameterTextInPopUp();
            });
        }
    }

    void showParameterTextInPopUp()
    {
        if (parameter == nullptr)
            return;

        this->popUpText = parameter->getText (parameter->getValue(), 999);

        if (auto* display = this->popUpDisplay)
            if (display->currentHolder == static_cast<decltype (display->currentHolder)> (this))
                display->updateText (this->popUpText);
    }
};
} // namespace zarq
