/*
 * Paints the background image stretched over the whole label beneath the framework label's own
 * painting, sends keys to an open but unfocused editor, and places the editor each time it is
 * shown. initialise runs from every constructor and installs the callback that calls placeEditor.
 */
#include "zarq/widgets/LabelCached.h"

namespace zarq
{
LabelCached::~LabelCached() = default;

void LabelCached::initialise()
{
    backgroundImage.setImagePlacement (juce::RectanglePlacement::stretchToFit);
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    setRepaintsOnMouseActivity (false);

    // Label attachments call onTextChange after every update they make.
    onTextChange = [] {};
    onEditorShow = [this] { placeEditor(); };
}

void LabelCached::paint (juce::Graphics& g)
{
    const auto& image = backgroundImage.getImage();

    if (image.isValid())
    {
        g.setOpacity (1.0f);
        g.drawImage (image, { 0.0f, 0.0f, (float) getWidth(), (float) getHeight() }, backgroundImage.getImagePlacement());
    }

    juce::Label::paint (g);
}

bool LabelCached::keyPressed (const juce::KeyPress& key)
{
    // A safe pointer, because taking the focus can delete the editor before the key is passed on.
    juce::Component::SafePointer<juce::TextEditor> textEditor (getCurrentTextEditor());

    if (textEditor == nullptr || textEditor->hasKeyboardFocus (true))
        return juce::Label::keyPressed (key);

    // The component losing the focus is told, and could close the editor.
    textEditor->grabKeyboardFocus();
    // If the editor is gone once it has the focus, the key still counts as used.
    return textEditor == nullptr || textEditor->keyPressed (key);
}

void LabelCached::placeEditor()
{
    auto* textEditor = getCurrentTextEditor();

    if (textEditor == nullptr)
        return;

    textEditor->setJustification (juce::Justification::centredTop);

    const auto fontHeight = textEditor->getFont().getHeight();
    const auto editorHeight = textEditor->getHeight();
    const auto halfLabelHeight = getHeight() / 2;

    // With a 40-pixel label, a 12-pixel font and a 24-pixel editor, y is (int) (20 - 6 - 4) = 10;
    // a font at least as tall as the editor puts it at the top.
    const auto y = fontHeight >= (float) editorHeight
                       ? 0
                       : (int) ((float) halfLabelHeight - 0.5f * fontHeight - 4.0f);

    textEditor->setBounds (0, y, getWidth(), getHeight());
}
} // namespace zarq
