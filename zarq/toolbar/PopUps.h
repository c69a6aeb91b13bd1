#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarq
{
/** Menus and alerts that a toolbar opens at its components. The framework
    gives such a pop-up the scale of the component it opens at (so it shrinks
    with the editor's zoom) and places an alert centred on that component,
    even when that puts part of it above the screen. These helpers keep
    pop-ups readable and in view. All of them run on the message thread. */
namespace PopUps
{
/** While it lives, `target` counts as drawn at least at minimumScale for
    what the framework opens at it: a target that is drawn smaller (the
    editor is zoomed out) is given an extra scale for that moment, which the
    destructor takes away again. Nothing is painted meanwhile, so the change
    is never seen. */
class ScopedMinimumScale
{
public:
    ScopedMinimumScale (juce::Component& target, float minimumScale);
    ~ScopedMinimumScale();

private:
    juce::Component& target;
    const juce::AffineTransform previous;
    bool changed = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedMinimumScale)
};

/** Shows a menu at the target component, at the target's scale but never
    smaller than minimumScale. */
void showMenu (juce::PopupMenu& menu, juce::Component& target, float minimumScale);

/** Places a window that lies on the desktop (an alert) centred on
    `centre`, then moves it, on each axis, inside `area` where it fits there
    and otherwise inside the screen that shows `area`. Both are given in
    screen coordinates. The window keeps its size. */
void placeInside (juce::Component& window, juce::Point<int> centre, juce::Rectangle<int> area);
} // namespace PopUps
} // namespace zarq
