/*
 * Tests for the zarq::Editor window and how it handles zoom. Most of them build a SwatchEditor, or
 * a small subclass that calls resizeMasterRenderer and then finishConstruction. They then drive
 * the JUCE message loop and check the results: the window size, the content transform, the black
 * pane that covers a resize, the shared EditorManager list, the display watch and shutdown. A
 * window is built at its design size with a zoom of 1. The requested zoom only arrives on a later
 * message-loop pass, so helpers wait for it before checking anything.
 */
#include "support/MessageLoop.h"
#include "support/SwatchEditor.h"
#include "support/TestAudioProcessor.h"

#include <gtest/gtest.h>

namespace editor_test
{
namespace
{
using testsupport::SwatchEditor;

// One red swatch at (10, 10), 50 by 40, in design coordinates; the sizing tests expect it to keep
// these bounds at every zoom.
const std::vector<testsupport::SwatchPlacement> oneSwatch { { juce::Colours::red, juce::Colours::red, { 10, 10, 50, 40 } } };

// Builds an editor and runs the message loop until the zoom has been applied, for up to 2000 ms.
std::unique_ptr<SwatchEditor> openEditor (juce::AudioProcessor& processor, juce::Point<int> designSize, float zoom)
{
    auto editor = std::make_unique<SwatchEditor> (processor, designSize, oneSwatch, false, zoom);
    // The result is ignored, so on a timeout the caller gets an editor still at scale 1 and its
    // own checks fail.
    testsupport::runMessageLoopUntil ([&] { return editor->scaleFactor == zoom; }, 2000);
    return editor;
}

/** Waits for the end of a resize; returns how long it took, in ms. */
double waitForResizeEnd (zarq::Editor& editor)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // A resize counts as ended only when the resizing flag is clear and the black pane is hidden.
    // The elapsed time is returned even when the 5000 ms limit runs out.
    testsupport::runMessageLoopUntil ([&] { return ! editor.context.resizing.load() && ! editor.blackPane->isVisible(); }, 5000);
    return juce::Time::getMillisecondCounterHiRes() - start;
}

// One sizing case: a design size, a zoom and the window width and height the test expects.
struct SizeCase
{
    juce::Point<int> designSize;
    float zoom;
    int width, height;
};

// Lets googletest print a case in failure messages, for example "1400 by 900 at 0.75".
void PrintTo (const SizeCase& c, std::ostream* out)
{
    *out << c.designSize.x << " by " << c.designSize.y << " at " << c.zoom;
}

class EditorSizes : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P (EditorSizes, WindowIsTheDesignSizeTimesTheZoomEnlargedToWholePixels)
{
    // Each case is rounded up to whole pixels: 1450 × 0.75 = 1087.5 gives 1088, while 1400 × 1.55
    // = 2170 and 900 × 1.55 = 1395 are already whole.
    const auto& size = GetParam();
    testsupport::TestAudioProcessor processor;
    const auto editor = openEditor (processor, size.designSize, size.zoom);

    EXPECT_EQ (editor->getWidth(), size.width);
    EXPECT_EQ (editor->getHeight(), size.height);

    // The content keeps its design size and layout; only the transform scales it.
    EXPECT_EQ (editor->content.getBounds(), juce::Rectangle<int> (size.designSize.x, size.designSize.y));
    // The transform carries the zoom, so the swatch below keeps its design bounds.
    EXPECT_EQ (editor->content.getTransform(), juce::AffineTransform::scale (size.zoom));
    EXPECT_EQ (editor->getMasterBounds(), juce::Rectangle<int> (size.designSize.x, size.designSize.y));
    EXPECT_FLOAT_EQ (editor->context.scaleFactor.load(), size.zoom);
    EXPECT_EQ (editor->swatches[0]->getBounds(), juce::Rectangle<int> (10, 10, 50, 40));
}

INSTANTIATE_TEST_SUITE_P (Zooms,
                          EditorSizes,
                          ::testing::Values (SizeCase { { 1400, 900 }, 0.75f, 1050, 675 },
                                             SizeCase { { 1400, 900 }, 1.55f, 2170, 1395 },
                                             SizeCase { { 1450, 1000 }, 0.75f, 1088, 750 },
                                             SizeCase { { 1400, 900 }, 1.0f, 1400, 900 }),
                          [] (const auto& testInfo) {
                              const auto& c = testInfo.param;
                              // Builds test names such as "1400x900At75" from the design size and
                              // the zoom in percent.
                              return (juce::String (c.designSize.x) + "x" + juce::String (c.designSize.y) + "At"
                                      + juce::String (juce::roundToInt (c.zoom * 100.0f)))
                                  .toStdString();
                          });

TEST (Editor, ConstructionEndsWithTheDesignSizeAndAppliesTheZoomAfterwards)
{
    testsupport::TestAudioProcessor processor;
    SwatchEditor editor (processor, { 1400, 900 }, oneSwatch, false, 0.75f);

    // Right after the constructor the window is at its design size with scale 1, it has been laid
    // out once, the 55 ms repaint timer is running and the editor is registered with the manager.
    EXPECT_FALSE (editor.initialising);
    EXPECT_FLOAT_EQ (editor.scaleFactor, 1.0f);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (1400, 900));
    EXPECT_EQ (editor.layouts, 1);
    EXPECT_TRUE (editor.repaintAction.isTimerRunning());
    EXPECT_EQ (editor.repaintAction.getTimerInterval(), 55);
    EXPECT_TRUE (editor.isRegisteredWithManager());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor.scaleFactor == 0.75f; }, 2000));
    // The zoom must arrive on a later message-loop pass, at least 1 ms after construction ends,
    // and not inside the constructor.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 1.0);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (1050, 675));
}

/** Zooms in the middle of its own construction. */
class ZoomedWhileBuilding : public zarq::Editor
{
public:
    explicit ZoomedWhileBuilding (juce::AudioProcessor& processorToEdit)
        : zarq::Editor (processorToEdit)
    {
        // Sets the 400 by 300 design size before zooming, the same order the other subclasses use.
        resizeMasterRenderer (400, 300, true);
        applyZoom (0.5f);
        // Records the bounds and the resizing flag inside the constructor, because they would
        // already have changed by the time the test could read them.
        sizeAfterZoom = getBounds();
        resizingAfterZoom = context.resizing.load();
        finishConstruction();
    }

    // Each subclass here calls shutDownEditor in its own destructor.
    ~ZoomedWhileBuilding() override { shutDownEditor(); }
    void editorResized() override {}

    juce::Rectangle<int> sizeAfterZoom;
    bool resizingAfterZoom = true;
};

TEST (Editor, ZoomDuringConstructionOnlySetsTheFactorAndTheTransform)
{
    testsupport::TestAudioProcessor processor;
    ZoomedWhileBuilding editor (processor);

    // Before finishConstruction a zoom changes only the factor and the transform: the bounds stay
    // 400 by 300 and no resize starts.
    EXPECT_EQ (editor.sizeAfterZoom, juce::Rectangle<int> (400, 300));
    EXPECT_FALSE (editor.resizingAfterZoom);
    EXPECT_FLOAT_EQ (editor.scaleFactor, 0.5f);
    EXPECT_FLOAT_EQ (editor.context.scaleFactor.load(), 0.5f);
    EXPECT_EQ (editor.content.getTransform(), juce::AffineTransform::scale (0.5f));
}

TEST (Editor, TheCurrentZoomAgainChangesNothing)
{
    testsupport::TestAudioProcessor processor;
    const auto editor = openEditor (processor, { 400, 300 }, 1.25f);
    waitForResizeEnd (*editor);
    const auto bounds = editor->getBounds();

    editor->applyZoom (1.25f);
    // The next float above 1.25 is also expected to count as the current zoom, so neither call may
    // start a resize.
    editor->applyZoom (std::nextafter (1.25f, 2.0f));

    EXPECT_FALSE (editor->blackPane->isVisible());
    EXPECT_FALSE (editor->context.resizing.load());
    EXPECT_EQ (editor->getBounds(), bounds);
}

TEST (Editor, HostDisplayScaleNeverReplacesTheZoom)
{
    // Plug-in wrappers pass the host's display scale through setScaleFactor
    // (the LV2 wrapper 1.0 right after opening): the user's zoom stays.
    testsupport::TestAudioProcessor processor;
    const auto editor = openEditor (processor, { 400, 300 }, 0.75f);
    waitForResizeEnd (*editor);
    const auto bounds = editor->getBounds();

    for (const auto hostScale : { 1.0f, 2.0f, 0.5f })
    {
        // Called through the juce::AudioProcessorEditor interface, the way a plug-in wrapper
        // reports the host's display scale.
        static_cast<juce::AudioProcessorEditor&> (*editor).setScaleFactor (hostScale);

        EXPECT_FLOAT_EQ (editor->getHostScaleFactor(), hostScale);
        EXPECT_FLOAT_EQ (editor->scaleFactor, 0.75f);
        EXPECT_FLOAT_EQ (editor->context.scaleFactor.load(), 0.75f);
        EXPECT_EQ (editor->getBounds(), bounds);
        EXPECT_FALSE (editor->blackPane->isVisible());
    }
}

TEST (Editor, ZoomChangeCoversTheEditorInBlackUntilAQuarterSecondAfterTheLastChange)
{
    testsupport::TestAudioProcessor processor;
    const auto editor = openEditor (processor, { 400, 300 }, 1.0f);
    waitForResizeEnd (*editor);

    editor->applyZoom (1.5f);

    EXPECT_TRUE (editor->context.resizing.load());
    EXPECT_TRUE (editor->blackPane->isVisible());
    // The pane must be the last child so that it lies on top of the content.
    EXPECT_EQ (editor->getIndexOfChildComponent (editor->blackPane.get()), editor->getNumChildComponents() - 1);
    // 400 by 300 at 1.5 gives 600 by 450.
    EXPECT_EQ (editor->blackPane->getBounds(), juce::Rectangle<int> (600, 450));

    // A second change within the quarter second postpones the end.
    testsupport::runMessageLoopFor (150);
    editor->applyZoom (1.25f);
    // The wait is timed from the second change, so at least about a quarter second must pass from
    // that change.
    EXPECT_GE (waitForResizeEnd (*editor), 240.0);

    // Hidden, not removed; it never shrinks.
    EXPECT_EQ (editor->blackPane->getParentComponent(), editor.get());
    EXPECT_EQ (editor->blackPane->getBounds(), juce::Rectangle<int> (600, 450));
    // 400 by 300 at 1.25 gives 500 by 375, while the pane keeps its 600 by 450 size.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (500, 375));
}

TEST (Editor, NativeSizeChangeShowsThePaneWithoutStoppingTheRenderer)
{
    testsupport::TestAudioProcessor processor;
    const auto editor = openEditor (processor, { 400, 300 }, 0.5f);
    waitForResizeEnd (*editor);
    const auto layoutsBefore = editor->layouts;

    // A size change that does not come from a zoom. The content takes 600 by 200 and, at zoom 0.5,
    // the window becomes 300 by 100. The pane shows but the renderer's resizing flag stays clear.
    editor->resizeMasterRenderer (600, 200, false);

    EXPECT_TRUE (editor->blackPane->isVisible());
    EXPECT_FALSE (editor->context.resizing.load());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (300, 100));
    EXPECT_EQ (editor->content.getBounds(), juce::Rectangle<int> (600, 200));
    EXPECT_GT (editor->layouts, layoutsBefore);
    EXPECT_GE (waitForResizeEnd (*editor), 240.0);
}

TEST (Editor, ZoomAppliedThroughTheEditorListRescalesEveryOpenEditor)
{
    testsupport::TestAudioProcessor firstProcessor, secondProcessor;
    const auto first = openEditor (firstProcessor, { 400, 300 }, 1.0f);
    auto second = openEditor (secondProcessor, { 200, 100 }, 1.0f);

    // SharedResourcePointer gives the manager object shared by every editor, which lists them in
    // opening order.
    juce::SharedResourcePointer<zarq::EditorManager> editors;
    ASSERT_EQ (editors->instances, (std::vector<zarq::Editor*> { first.get(), second.get() }));

    editors->applyZoomToAll (1.5f);

    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (600, 450));
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (300, 150));

    // Destroying an editor removes it from the manager's list.
    second.reset();
    EXPECT_EQ (editors->instances, (std::vector<zarq::Editor*> { first.get() }));
}

/** Counts look-and-feel notifications and may stop before finishing its construction. */
class WatchedEditor : public zarq::Editor
{
public:
    WatchedEditor (juce::AudioProcessor& processorToEdit, bool finish)
        : zarq::Editor (processorToEdit)
    {
        resizeMasterRenderer (400, 300, true);

        // With finish false, finishConstruction is never called, so the editor stays in its
        // unfinished state.
        if (finish)
            finishConstruction();
    }

    ~WatchedEditor() override { shutDownEditor(); }
    void editorResized() override { ++layouts; }
    void lookAndFeelChanged() override { ++lookAndFeelChanges; }

    int layouts = 0;
    int lookAndFeelChanges = 0;
};

TEST (Editor, DisplayWatchLaysTheEditorOutAgainWhenTheRenderScaleChanges)
{
    testsupport::TestAudioProcessor processor;
    WatchedEditor editor (processor, true);
    // A renderScale change must not lay out an editor that never finished construction, so
    // unfinished.layouts stays 0.
    WatchedEditor unfinished (processor, false);
    editor.attachOpenGLContext();
    unfinished.attachOpenGLContext();
    waitForResizeEnd (editor);
    const auto layoutsBefore = editor.layouts;

    // A renderScale change from the display watch must lay the editor out again without a black
    // pane or a resize.
    editor.context.renderScale = 2.0f;
    unfinished.context.renderScale = 2.0f;

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor.layouts > layoutsBefore; }, 2000));
    EXPECT_FALSE (editor.blackPane->isVisible());
    EXPECT_FALSE (editor.context.resizing.load());

    testsupport::runMessageLoopFor (150);
    EXPECT_EQ (unfinished.layouts, 0);
}

TEST (Editor, ShutDownStopsRepaintingDetachesTheContextAndDropsItsLookAndFeel)
{
    testsupport::TestAudioProcessor processor;
    WatchedEditor editor (processor, true);
    juce::LookAndFeel_V4 ownLook;
    editor.setLookAndFeel (&ownLook);
    editor.attachOpenGLContext();
    ASSERT_TRUE (editor.context.attached.load());
    ASSERT_EQ (editor.context.openGLContext.getTargetComponent(), &editor);
    const auto changesBefore = editor.lookAndFeelChanges;

    editor.shutDownEditor();

    EXPECT_FALSE (editor.repaintAction.isTimerRunning());
    EXPECT_FALSE (editor.context.attached.load());
    EXPECT_EQ (editor.context.openGLContext.getTargetComponent(), nullptr);
    // Shutdown resets the editor to the default look and feel, which causes exactly one
    // look-and-feel notification.
    EXPECT_EQ (&editor.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_EQ (editor.lookAndFeelChanges, changesBefore + 1);
    // Shutdown leaves the editor registered with the manager.
    EXPECT_TRUE (editor.isRegisteredWithManager());
}

TEST (Editor, BlackPaneFollowsOnlyGrowth)
{
    juce::Component watched;
    zarq::Editor::BlackPane pane;
    pane.setBounds (5, 5, 100, 100);
    watched.addComponentListener (&pane);

    // The pane listens to the watched component and takes each side only when it grows. Here the
    // width rises to 150 and the height stays 100, and the position stays (5, 5).
    watched.setSize (150, 50);
    EXPECT_EQ (pane.getBounds(), juce::Rectangle<int> (5, 5, 150, 100));

    watched.setSize (20, 20);
    // Shrinking to 20 by 20 and moving to (300, 300) leave the pane unchanged.
    watched.setTopLeftPosition (300, 300);
    EXPECT_EQ (pane.getBounds(), juce::Rectangle<int> (5, 5, 150, 100));

    watched.removeComponentListener (&pane);
}
} // namespace
} // namespace editor_test
