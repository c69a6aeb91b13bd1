#include "zarq/widgets/LabelCached.h"
#include "support/MessageLoop.h"
#include "support/ScreenCapture.h"
#include "zarq/bindings/ValueTreeLabelAttachment.h"

#include <gtest/gtest.h>

namespace label_cached_test
{
namespace
{
juce::Image paintLabel (juce::Label& label)
{
    juce::Image image (juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
    juce::Graphics g (image);
    label.paintEntireComponent (g, false);
    return image;
}

TEST (LabelCached, ConstructsLikeAFrameworkLabelWithItsOwnDefaults)
{
    zarq::LabelCached plain;
    zarq::LabelCached named ("name");
    zarq::LabelCached withText (juce::String ("name"), juce::String ("text"));

    EXPECT_EQ (named.getName(), "name");
    EXPECT_EQ (withText.getText(), "text");

    for (auto* label : { &plain, &named, &withText })
    {
        EXPECT_EQ (label->findColour (juce::Label::outlineWhenEditingColourId), juce::Colours::transparentBlack);
        EXPECT_EQ (label->backgroundImage.getImagePlacement().getFlags(), juce::RectanglePlacement::stretchToFit);
        EXPECT_EQ (label->backgroundImage.getParentComponent(), nullptr);
        EXPECT_FALSE (label->popUpEnabled);

        // Label attachments call onTextChange after every update they make:
        // a label fresh from its constructor can be bound as it is.
        ASSERT_TRUE (label->onTextChange != nullptr);
        juce::ValueTree state ("PluginState");
        state.setProperty ("frequency", 440.0, nullptr);
        zarq::ValueTreeLabelAttachment binding (*label, state, "frequency", { 20.0, 20000.0 }, nullptr, nullptr);
        EXPECT_EQ (label->getText(), "440.0000");
    }
}

TEST (LabelCached, WithoutABackgroundPaintsExactlyAsAFrameworkLabel)
{
    zarq::LabelCached cached ("a", "Level 12");
    juce::Label plain ("a", "Level 12");

    for (auto* label : { static_cast<juce::Label*> (&cached), &plain })
    {
        label->setSize (80, 24);
        label->setColour (juce::Label::backgroundColourId, juce::Colours::darkblue);
        label->setColour (juce::Label::textColourId, juce::Colours::yellow);
    }

    const auto cachedImage = paintLabel (cached);
    const auto plainImage = paintLabel (plain);

    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ (cachedImage.getPixelAt (x, y), plainImage.getPixelAt (x, y)) << x << ", " << y;
}

TEST (LabelCached, StretchesItsBackgroundImageBehindTheText)
{
    zarq::LabelCached label ("box", "");
    label.setSize (70, 26);

    juce::Image box (juce::Image::ARGB, 80, 30, true);
    juce::Graphics (box).fillAll (juce::Colours::orange);
    label.backgroundImage.setImage (box, juce::RectanglePlacement::stretchToFit);

    const auto image = paintLabel (label);

    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::orange);
    EXPECT_EQ (image.getPixelAt (68, 24), juce::Colours::orange);
}

TEST (LabelCached, PlacesItsEditorNearTheMiddle)
{
    // An editor takes the keyboard focus, which needs a window on the screen.
    KALVO_SKIP_WITHOUT_DISPLAY();

    juce::Component window;
    window.setBounds (300, 700, 100, 60);
    window.addToDesktop (0);
    window.setVisible (true);

    struct Case
    {
        int labelHeight;
        float fontHeight;
        int y;
    };

    // trunc (h / 2 - f / 2 - 4); 0 when the font fills the editor.
    const Case cases[] { { 30, 15.0f, 3 }, { 41, 10.0f, 11 }, { 20, 20.0f, 0 }, { 16, 30.0f, 0 } };

    for (const auto& c : cases)
    {
        zarq::LabelCached label ("l", "12.5");
        window.addAndMakeVisible (label);
        label.setBounds (0, 0, 90, c.labelHeight);
        label.setFont (juce::Font (c.fontHeight));
        label.showEditor();

        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, c.y, 90, c.labelHeight)) << "label " << c.labelHeight << ", font " << c.fontHeight;
        EXPECT_EQ (editor->getJustificationType(), juce::Justification::centredTop);
    }
}

// The framework may restore the keyboard focus of a window to the component
// that held it when the window last lost the focus, directly and without
// telling an in-place editor opened meanwhile. On X11 that happens inside a
// host under a window manager: the manager gives the host's window the input
// focus on every click, the plug-in's window takes it back, and the framework
// sees it arrive only after the double click opened the editor. What the
// user types next must still reach the editor.
TEST (LabelCached, TypedKeysReachItsEditorAfterTheFocusWasRestoredBehindIt)
{
    KALVO_SKIP_WITHOUT_DISPLAY();

    juce::Component window;
    window.setBounds (300, 700, 200, 60);
    window.addToDesktop (0);
    window.setVisible (true);

    zarq::LabelCached label ("box", "20");
    label.setEditable (false, true, false);
    window.addAndMakeVisible (label);
    label.setBounds (0, 0, 90, 30);

    juce::TextButton other ("other");
    int clicks = 0;
    other.onClick = [&clicks] { ++clicks; };
    window.addAndMakeVisible (other);
    other.setBounds (100, 0, 90, 30);

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    const juce::KeyPress typed[] { juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 'a'),
                                   juce::KeyPress ('1', {}, '1'), juce::KeyPress ('0', {}, '0'),
                                   juce::KeyPress ('0', {}, '0'), juce::KeyPress (juce::KeyPress::returnKey) };

    // The component that held the focus when the window lost it: the label
    // itself (a click gives it the focus), or another one.
    for (auto* holder : { static_cast<juce::Component*> (&label), static_cast<juce::Component*> (&other) })
    {
        SCOPED_TRACE (holder->getName().toStdString());
        label.setText ("20", juce::dontSendNotification);
        clicks = 0;

        holder->grabKeyboardFocus();
        ASSERT_TRUE (holder->hasKeyboardFocus (false)) << "the test window did not get the input focus";
        peer->handleFocusLoss();

        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (editor->hasKeyboardFocus (false));

        peer->handleFocusGain();
        ASSERT_TRUE (holder->hasKeyboardFocus (false)) << "the framework no longer restores the focus this way";

        for (const auto& key : typed)
            peer->handleKeyPress (key);

        // The editor hands Return on through a posted message.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&label] { return label.getCurrentTextEditor() == nullptr; }, 2000));
        EXPECT_EQ (label.getText(), "100");
        EXPECT_EQ (clicks, 0);

        if (label.getCurrentTextEditor() != nullptr)
            label.hideEditor (true);
    }
}
} // namespace
} // namespace label_cached_test
