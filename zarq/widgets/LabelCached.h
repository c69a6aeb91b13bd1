#pragma once

#include "zarq/rendering/PopUpDisplayHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace zarq
{
/** The editor's text label: a framework label with an optional background
    image behind its text and an in-place editor placed near its middle. It is
    added as an ordinary child, not as a sub-renderer. */
struct LabelCached : public juce::Label,
                     public PopUpDisplayHolder
{
    template <typename... Args>
    explicit LabelCached (Args&&... args)
        : juce::Label (std::forward<Args> (args)...)
    {
        initialise();
    }

    ~LabelCached() override;

    void paint (juce::Graphics& g) override;

    /** Keys that reach the label while its in-place editor is open but not
        focused go to the editor, which takes the keyboard focus back.

        The framework can hand the keyboard focus to another component of the
        window behind an open editor's back, without telling the editor: on
        X11 when the window has taken the input focus back from a host's
        top-level window (a window manager gives the host's window the focus
        on every click), the framework sees the focus arrive only after the
        click opened the editor, and then restores the component that held
        the focus before. The label is modal while it edits, so the keys of
        any component outside it come here. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Holds the background image and its placement; never shown itself. */
    juce::ImageComponent backgroundImage;

private:
    void initialise();
    void placeEditor();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelCached)
};
} // namespace zarq
