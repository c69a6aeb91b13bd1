#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zarq
{
/** A label listener whose three callbacks are replaceable functions (each
    does nothing until replaced). It stops listening to every label that still
    exists when destroyed. */
class LabelListenerCallback : public juce::Label::Listener
{
public:
    LabelListenerCallback() = default;
    ~LabelListenerCallback() override;

    /** Starts listening to the label. */
    void listenTo (juce::Label& label);

    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;

    std::function<void (juce::Label*)> labelTextChangedFn = [] (juce::Label*) {};
    std::function<void (juce::Label*, juce::TextEditor&)> editorShownFn = [] (juce::Label*, juce::TextEditor&) {};
    std::function<void (juce::Label*, juce::TextEditor&)> editorHiddenFn = [] (juce::Label*, juce::TextEditor&) {};

    std::vector<juce::Component::SafePointer<juce::Label>> labels;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelListenerCallback)
};
} // namespace zarq
