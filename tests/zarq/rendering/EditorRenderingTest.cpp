// What an editor with cached components shows on the screen, through the
// software path and through the OpenGL context, at several zoom factors.

#include "support/MessageLoop.h"
#include "support/OpenGLProbe.h"
#include "support/ScreenCapture.h"
#include "support/SwatchEditor.h"
#include "support/TestAudioProcessor.h"

#include <gtest/gtest.h>

namespace editor_rendering_test
{
namespace
{
using testsupport::SwatchEditor;

// The editor's size at zoom 1; the test expects it scaled by zoom and rounded up, e.g. 620 x 465
// at 1.55 and 300 x 225 at 0.75.
const juce::Point<int> designSize { 400, 300 };
const juce::Point<int> screenPosition { 40, 40 };

// Rectangles are in design coordinates; showsSwatches scales them by zoom. The three do not touch,
// so the points just outside one swatch cannot land on another.
const std::vector<testsupport::SwatchPlacement> placements {
    { juce::Colours::red, juce::Colours::red, { 20, 20, 100, 60 } },
    { juce::Colour (0xff00c000), juce::Colour (0xff00c000), { 200, 40, 120, 80 } },
    { juce::Colours::blue, juce::Colours::yellow, { 60, 150, 200, 100 } },
};

/** Whether the captured editor shows every swatch's colours inside its
    rectangle scaled by zoom, and other colours just outside it. On failure
    describes the first mismatch. */
bool showsSwatches (const juce::Image& shot, const SwatchEditor& editor, float zoom, juce::String& mismatch)
{
    // A failed capture counts as a mismatch, so the polling caller keeps trying until its time
    // runs out.
    if (! shot.isValid())
    {
        mismatch = "no capture";
        return false;
    }

    for (const auto& swatch : editor.swatches)
    {
        // The capture starts at the editor's top left, so scaling design bounds by zoom gives
        // capture pixels: { 200, 40, 120, 80 } at 1.55 becomes { 310, 62, 186, 124 }.
        const auto area = swatch->getBounds().toFloat() * zoom;
        // Points 4 px in stay clear of edge pixels that scaling may blend with the background.
        const auto inside = area.reduced (4.0f);
        // The halves leave a 4 px band around the centre line unsampled. For the first swatch at
        // zoom 1, inside is { 24, 24, 92, 52 }: the upper half spans y 24 to 48, the lower one y
        // 52 to 76.
        const auto upperHalf = inside.withHeight (inside.getHeight() * 0.5f - 2.0f);
        const auto lowerHalf = inside.withTop (inside.getCentreY() + 2.0f);

        const auto check = [&] (juce::Point<float> point, juce::Colour expected, bool shouldMatch) {
            // The float point is truncated to an integer pixel.
            const auto pixel = shot.getPixelAt ((int) point.x, (int) point.y);

            if (testsupport::coloursMatch (pixel, expected) == shouldMatch)
                return true;

            // The message is appended, not replaced, so callers clear mismatch before each try.
            mismatch << "at " << point.toString() << " saw " << pixel.toDisplayString (false)
                     << (shouldMatch ? ", expected " : ", did not expect ") << expected.toDisplayString (false);
            return false;
        };

        for (const auto& point : { upperHalf.getTopLeft(), upperHalf.getTopRight(), upperHalf.getCentre() })
            if (! check (point, swatch->getUpper(), true))
                return false;

        for (const auto& point : { lowerHalf.getBottomLeft(), lowerHalf.getBottomRight(), lowerHalf.getCentre() })
            if (! check (point, swatch->getLower(), true))
                return false;

        // Both corners 4 px outside the swatch must show neither of its colours, so a picture
        // drawn too large or in the wrong place fails.
        const auto outside = area.expanded (4.0f);

        for (const auto& point : { outside.getTopLeft(), outside.getBottomRight() })
            if (! check (point, swatch->getUpper(), false) || ! check (point, swatch->getLower(), false))
                return false;
    }

    return true;
}

class EditorRendering : public ::testing::TestWithParam<float>
{
};

TEST_P (EditorRendering, ShowsCachedComponentsAtTheirScaledRectanglesInSoftwareThenInOpenGL)
{
    KALVO_SKIP_WITHOUT_DISPLAY();

    const auto zoom = GetParam();
    testsupport::TestAudioProcessor processor;
    SwatchEditor editor (processor, designSize, placements, false, zoom);
    testsupport::showOnDesktop (editor, screenPosition);

    // Nothing is judged until the zoom has reached the editor and blackPane is hidden.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor.scaleFactor == zoom && ! editor.blackPane->isVisible(); }, 5000));
    // At 1.55: 400 x 300 becomes 620 x 465; getSmallestIntegerContainer rounds any fraction up.
    const auto expectedSize = (juce::Rectangle<float> ((float) designSize.x, (float) designSize.y) * zoom).getSmallestIntegerContainer();
    EXPECT_EQ (editor.getWidth(), expectedSize.getWidth());
    EXPECT_EQ (editor.getHeight(), expectedSize.getHeight());

    juce::String mismatch;
    // The editor's screen bounds are read again on each try.
    const auto capture = [&] { return testsupport::captureScreenArea (editor.getScreenBounds()); };

    // mismatch is cleared on each try, so a failure reports only the last try's first mismatch.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { mismatch.clear(); return showsSwatches (capture(), editor, zoom, mismatch); }, 20000))
        << "software path: " << mismatch;

    // The probe is made before the context is attached, so it counts frames and errors from the
    // first OpenGL frame.
    testsupport::OpenGLProbe probe (editor);
    editor.attachOpenGLContext();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor.allSwatchesUseOpenGL(); }, 10000));

    // New colours can only reach the screen through the render thread now.
    editor.swatches[0]->setColours (juce::Colours::magenta, juce::Colours::magenta);
    // Swatch 2 gets different upper and lower colours, so swapped halves would fail the check.
    editor.swatches[2]->setColours (juce::Colours::cyan, juce::Colours::orange);

    // Every swatch is signalled, not only the two that were recoloured.
    for (auto& swatch : editor.swatches)
        swatch->signalPaint (true);

    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { mismatch.clear(); return showsSwatches (capture(), editor, zoom, mismatch); }, 20000))
        << "OpenGL path: " << mismatch;

    // At least one frame was rendered and none reported an error.
    EXPECT_GT (probe.frames.load(), 0);
    EXPECT_EQ (probe.errors.load(), 0) << "last error " << probe.lastError.load();
}

// Test names come from the zoom times 100, rounded: At75, At100, At155.
INSTANTIATE_TEST_SUITE_P (Zooms,
                          EditorRendering,
                          ::testing::Values (0.75f, 1.0f, 1.55f),
                          [] (const auto& testInfo) { return "At" + std::to_string (juce::roundToInt (testInfo.param * 100.0f)); });
} // namespace
} // namespace editor_rendering_test
