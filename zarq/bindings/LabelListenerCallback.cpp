/*
 * Forwards each label callback to its replaceable function. It keeps the labels it listens to as
 * safe pointers, so the destructor unregisters only from labels that still exist.
 */
#include "zarq/bindings/LabelListenerCallback.h"

namespace zarq
{
LabelListenerCallback::~LabelListenerCallback()
{
    for (auto& label : labels)
        if (label != nullptr)
            label->removeListener (this);
}

void LabelListenerCallback::listenTo (juce::Label& label)
{
    label.addListener (this);
    labels.emplace_back (&label);
}

void LabelListenerCallback::labelTextChanged (juce::Label* label)
{
    labelTextChangedFn (label);
}

void LabelListenerCallback::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    editorShownFn (label, editor);
}

void LabelListenerCallback::editorHidden (juce::Label* label, juce::TextEditor& editor)
{
    editorHiddenFn (label, editor);
}
} // namespace zarq
