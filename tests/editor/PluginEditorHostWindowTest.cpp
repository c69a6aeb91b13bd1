// The plug-in window inside a host window larger than itself, as LV2 hosts
// that never shrink their window (jalv) and hosts that stretch the plug-in's
// view leave it: every layer, the OpenGL-drawn ones included (the response
// curve, the spectrum, the meters), must stand at the same pixels of the
// editor as in a window of its own size. Every case runs on both surface
// paths (see testsupport::SurfacePath), and the two paths must show the same
// picture.
#include "editor/PluginEditorTesting.h"

#include "support/OpenGLProbe.h"
#include "support/ScreenCapture.h"
#include "support/SurfacePaths.h"

#include <gtest/gtest.h>

#include <optional>

namespace plugin_editor_host_window_test
{
namespace
{
using namespace editortesting;

/** How the host window passes its size on to the editor inside it. */
enum class HostSizing
{
    constrained, // through the editor's constrainer, as the LV2 wrapper does
    forced // by setting the editor's bounds, as the VST wrappers do
};

/** A host's window around the editor, of a size of its own. */
class HostWindow : public juce::Component
{
public:
    HostWindow (juce::AudioProcessorEditor& editorToHold, HostSizing sizingToUse)
        : editor (editorToHold),
          sizing (sizingToUse)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkmagenta); }

    void resized() override
    {
        if (sizing == HostSizing::constrained)
            editor.setBoundsConstrained (getLocalBounds());
        else
            editor.setBounds (getLocalBounds());
    }

private:
    juce::AudioProcessorEditor& editor;
    HostSizing sizing;
};

/** What happens between opening and looking. */
enum class Change
{
    none,
    overviewRoundTrip, // normal, overview, normal again
    zoomOut // 100 % to 50 %
};

struct Case
{
    const char* name;
    bool overview;
    Change change;
    HostSizing sizing;
    testsupport::SurfacePath path = testsupport::SurfacePath::rendererChooses;
};

void PrintTo (const Case& c, std::ostream* out) { *out << testsupport::onSurfacePath (c.name, c.path); }

class EditorInALargerHostWindow : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        KALVO_SKIP_WITHOUT_DISPLAY();
        surfacePath.emplace (GetParam().path);

        // Zoom 1: editor pixels are design pixels.
        auto& settings = *processor.settings.getUserSettings();
        settings.setValue ("SCALE", 125.0);
        settings.saveIfNeeded();
    }

    void TearDown() override
    {
        testsupport::closeCheckingOpenGLErrors (probe, editor);
        host.reset();
        processor.settings.getUserSettings()->removeValue ("SCALE");
        processor.settings.getUserSettings()->saveIfNeeded();
    }

    void open()
    {
        store (processor, { GetParam().overview, 1 });
        editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        probe = std::make_unique<testsupport::OpenGLProbe> (*editor);
    }

    void close()
    {
        testsupport::closeCheckingOpenGLErrors (probe, editor);
        host.reset();
    }

    /** Waits until the editor has settled at its own size and drawn it. */
    void settle()
    {
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] {
            return ! editor->blackPane->isVisible() && ! editor->context.resizing.load() && probe->contexts.load() > 0;
        },
                                                       20000));
        // Frames that the editor asks for itself (the response curve's
        // first computation, the meters' first values) come a little later.
        testsupport::runMessageLoopFor (600);
        ASSERT_TRUE (probe->waitForFrames (3));
    }

    void setOverview (bool overview)
    {
        processor.pluginState.setProperty (overviewIdt, overview, nullptr);
        const auto layoutWidth = overview ? 1450 : 1400; // at zoom 1
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor->getWidth() == layoutWidth; }, 5000));
        settle();
    }

    void makeTheChange()
    {
        switch (GetParam().change)
        {
            case Change::none:
                break;

            case Change::overviewRoundTrip:
                setOverview (true);
                setOverview (false);
                break;

            case Change::zoomOut:
                editor->applyZoom (0.5f);
                settle();
                break;
        }
    }

    /** The editor's own area on the screen, as the X server shows it. */
    juce::Image capture (juce::Rectangle<int> ownSize)
    {
        editor->getTopLevelComponent()->toFront (false);
        probe->waitForFrames (2);
        return testsupport::captureScreenArea (ownSize.withPosition (editor->getScreenPosition()));
    }

    std::optional<testsupport::SurfacePathForTest> surfacePath;
    KovuAudioProcessor processor;
    std::unique_ptr<KovuAudioProcessorEditor> editor;
    std::unique_ptr<testsupport::OpenGLProbe> probe;
    std::unique_ptr<HostWindow> host;
};

TEST_P (EditorInALargerHostWindow, DrawsEveryLayerWhereItsOwnWindowDoes)
{
    // The editor in a window of its own size: the reference.
    open();
    testsupport::showOnDesktop (*editor, { 40, 40 });
    settle();
    makeTheChange();
    const auto ownSize = editor->getLocalBounds();
    const auto reference = capture (ownSize);
    ASSERT_TRUE (reference.isValid());
    close();

    // The same in a host window 150 pixels wider and taller than the editor
    // at its largest, which passes its size on again after the change.
    open();
    host = std::make_unique<HostWindow> (*editor, GetParam().sizing);
    host->setSize (editor->getWidth() + 150, editor->getHeight() + 150);
    testsupport::showOnDesktop (*host, { 40, 40 });
    settle();
    makeTheChange();
    host->setSize (juce::jmax (host->getWidth(), editor->getWidth() + 150), juce::jmax (host->getHeight(), editor->getHeight() + 150));
    host->resized();
    settle();

    if (GetParam().sizing == HostSizing::constrained)
    {
        EXPECT_EQ (editor->getLocalBounds(), ownSize) << "the editor keeps its own size";
    }

    const auto inHost = capture (ownSize);
    ASSERT_TRUE (inHost.isValid());

    testsupport::keepScreenshot (reference, juce::String (GetParam().name) + "-own.png");
    testsupport::keepScreenshot (inHost, juce::String (GetParam().name) + "-host.png");

    // A layer drawn anywhere else (the curve 75 pixels too high, the meters
    // or the spectrum not at all) changes thousands of pixels.
    ASSERT_EQ (reference.getBounds(), inHost.getBounds());
    EXPECT_LE (testsupport::differingPixels (reference, inHost).size(), 50u);
}

INSTANTIATE_TEST_SUITE_P (Cases,
                          EditorInALargerHostWindow,
                          ::testing::ValuesIn (testsupport::onBothSurfacePaths<Case> ({ Case { "normal_constrained", false, Change::none, HostSizing::constrained },
                                                                                        Case { "normal_forced", false, Change::none, HostSizing::forced },
                                                                                        Case { "overview_constrained", true, Change::none, HostSizing::constrained },
                                                                                        Case { "overview_forced", true, Change::none, HostSizing::forced },
                                                                                        Case { "overview_round_trip_constrained", false, Change::overviewRoundTrip, HostSizing::constrained },
                                                                                        Case { "overview_round_trip_forced", false, Change::overviewRoundTrip, HostSizing::forced },
                                                                                        Case { "zoom_out_constrained", false, Change::zoomOut, HostSizing::constrained },
                                                                                        Case { "zoom_out_forced", false, Change::zoomOut, HostSizing::forced } })),
                          [] (const auto& caseInfo) { return testsupport::onSurfacePath (caseInfo.param.name, caseInfo.param.path); });

// The editor in a window of its own, once on each surface path: a frame
// buffer that lost a layer, or laid the framework's layer twice, changes
// thousands of pixels.
using SurfacePathsAgree = EditorInALargerHostWindow;

TEST_P (SurfacePathsAgree, TheFrameBufferPathShowsWhatTheRenderersOwnPathShows)
{
    juce::Image shots[2];

    for (const auto path : { testsupport::SurfacePath::rendererChooses, testsupport::SurfacePath::frameBuffer })
    {
        surfacePath.emplace (path);
        open();
        testsupport::showOnDesktop (*editor, { 40, 40 });
        settle();
        auto& shot = shots[path == testsupport::SurfacePath::frameBuffer ? 1 : 0];
        shot = capture (editor->getLocalBounds());
        ASSERT_TRUE (shot.isValid());
        close();
    }

    ASSERT_EQ (shots[0].getBounds(), shots[1].getBounds());
    EXPECT_LE (testsupport::differingPixels (shots[0], shots[1]).size(), 50u);
}

INSTANTIATE_TEST_SUITE_P (Layouts,
                          SurfacePathsAgree,
                          ::testing::Values (Case { "normal", false, Change::none, HostSizing::constrained },
                                             Case { "overview", true, Change::none, HostSizing::constrained }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
} // namespace plugin_editor_host_window_test
