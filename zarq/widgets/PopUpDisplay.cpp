/*
 * Draws the hover pop-up box: a replaceable background function fills the whole box and a label
 * covering it shows the text. Setting text resizes the box to fit and shows it, or hides it for
 * empty text. Hiding the box, or unbinding it from its holder, puts back the default white box
 * with a black 1-pixel border.
 */
#include "zarq/widgets/PopUpDisplay.h"

namespace zarq
{
PopUpDisplay::PopUpDisplay()
    : defaultBg ([] (juce::Graphics& g, juce::Rectangle<int> area) {
          g.setColour (juce::Colours::white);
          g.fillRect (area);
          g.setColour (juce::Colours::black);
          g.drawRect (area, 1);
      }),
      background (defaultBg)
{
    popUpLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    popUpLabel.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (popUpLabel);

    // Neither the box nor its label takes clicks, so the controls under the pop-up keep receiving
    // them.
    setInterceptsMouseClicks (false, true);
    setSize (100, 20);
}

PopUpDisplay::~PopUpDisplay() = default;

void PopUpDisplay::visibilityChanged()
{
    CachedImageComponent::visibilityChanged();

    // Any background set for one showing is dropped on hiding, so the next showing starts from the
    // default.
    if (! isVisible())
        background = defaultBg;
}

void PopUpDisplay::cachedImagePaint (juce::Graphics& g, juce::Rectangle<int>)
{
    // Possibly on the render thread: the size the renderer keeps.
    background (g, getOpenGLBounds().withZeroOrigin());
}

void PopUpDisplay::cachedResized()
{
    popUpLabel.setBounds (getLocalBounds());
}

void PopUpDisplay::updateText (const juce::String& text)
{
    popUpLabel.setText (text, juce::sendNotification);

    const auto font = popUpLabel.getFont();
    // Text 40 pixels wide in a font 15 high gives a box of 48 by 23.
    setSize ((int) (font.getStringWidthFloat (text) + 8.0f), (int) (font.getHeight() + 8.0f));
    setVisible (text.isNotEmpty());
}

void PopUpDisplay::setCurrentPopUpDisplay (PopUpDisplayHolder* holder)
{
    // Rebinding the holder already bound changes nothing, so its text is not cleared.
    if (holder == currentHolder)
        return;

    currentHolder = holder;

    if (holder == nullptr)
    {
        updateText ({});
        background = defaultBg;
    }
}
} // namespace zarq
