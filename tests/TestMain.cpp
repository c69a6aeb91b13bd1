#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "support/SettingsFolders.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// Tests must never read or write the real user's settings: point HOME (and the
// XDG folders the framework consults) at a private temporary folder before the
// framework resolves any user folder.
void usePrivateHome()
{
    char folderTemplate[] = "/tmp/kalvo-tests-home-XXXXXX";

    if (auto* folder = mkdtemp (folderTemplate))
    {
        const std::string home (folder);
        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    }
}

// Test programs stand in for an application built on the framework. Marked as
// one before the framework first touches the display, they get what such an
// application gets: Xlib set up for threads and the framework's X error
// handlers. Without them the first harmless X error (a window-manager
// property missing on a bare X server such as Xvfb) ends the process as soon
// as a test shows a window.
void actAsApplication()
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
}
} // namespace

int main (int argc, char** argv)
{
    usePrivateHome();
    actAsApplication();
    testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juce;

    // Both settings files (the all-users one included, which root could
    // otherwise write under /var) stay inside a scratch folder.
    testsupport::ScopedSettingsFolders settingsFolders;
    return RUN_ALL_TESTS();
}
