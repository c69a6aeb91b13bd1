#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarq
{
/** Makes its one T the framework's default look-and-feel for as long as it
    lives. Editors share one through juce::SharedResourcePointer, so the look
    stays installed while any editor of the process is open. */
template <typename T>
class DefaultLookAndFeel
{
public:
    DefaultLookAndFeel()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    ~DefaultLookAndFeel()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    T lookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE (DefaultLookAndFeel)
};
} // namespace zarq
