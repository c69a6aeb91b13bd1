/*
 * Tests the spectrum display's layers in two ways. The grid and the control overlay are built over
 * a real processor, painted straight into offscreen images and checked at fixed pixel positions,
 * and the overlay's buttons, labels and cutoff handles are driven directly. SpectrumEditor then
 * stacks all four layers in an OpenGL editor on screen while a background thread feeds the
 * processor a sine, and screenshots are scanned column by column. Every component reads the
 * processor's parameterState and pluginState, and changes made on other threads are awaited by
 * polling rather than assumed to be immediate.
 */
#include "processor/KovuIdentifiers.h"
#include "processor/PluginProcessor.h"
#include "spectrum/SpectrumAnalyzerRenderer.h"
#include "spectrum/SpectrumAxis.h"
#include "spectrum/SpectrumControls.h"
#include "spectrum/SpectrumLines.h"
#include "support/MessageLoop.h"
#include "support/OpenGLProbe.h"
#include "support/ProcessorTesting.h"
#include "support/ScreenCapture.h"
#include "support/TickWaits.h"
#include "zarq/editor/Editor.h"
#include "zarq/widgets/FilterResponsePlotter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace spectrum_display_test
{
namespace
{
constexpr int spectrumWidth = 1250;
constexpr int spectrumHeight = 245;

// Calls cachedImagePaint directly on the calling thread into a cleared ARGB image, so no window or
// message loop is needed; which thread calls it matters for the texts, as the thread test shows.
juce::Image paintInto (zarq::CachedImageComponent<juce::Component, false, int>& layer, int width = spectrumWidth, int height = spectrumHeight)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    layer.cachedImagePaint (g, image.getBounds());
    return image;
}

bool near (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    // Beyond coloursMatch, the alpha must also lie within the same tolerance, 2 by default.
    return testsupport::coloursMatch (actual, expected, tolerance) && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}

/** Opaque pixels where the first band's texts go: right of its marker, in the top 25 rows. */
int textPixels (const juce::Image& image)
{
    auto count = 0;

    // Rows 0..24 and columns 277..329 make 1325 pixels; a pixel counts when its alpha is above
    // 0x80.
    for (int y = 0; y < 25; ++y)
        for (int x = 277; x < 330; ++x)
            count += image.getPixelAt (x, y).getAlpha() > 0x80 ? 1 : 0;

    return count;
}

//==============================================================================
TEST (SpectrumLines, LinesSitAtTheAxisPositionsOfTheirFrequenciesAndGains)
{
    KovuAudioProcessor processor;
    SpectrumLines lines (processor.parameterState, processor.pluginState);
    // As the bottom layer, the grid fills its whole area, with black between the lines.
    EXPECT_TRUE (lines.isOpaque());

    const auto image = paintInto (lines);
    const juce::Colour frequencyLine (84, 84, 84), gainLine (42, 42, 42), black (0, 0, 0);

    // 10 kHz at 0.9 W, 0 dB at trunc (H / 2); the 20 kHz line falls at x = W.
    const int columns[] = { 115, 215, 326, 444, 565, 688, 835, 1000, 1125 };
    const int rows[] = { 243, 213, 197, 187, 177, 165, 152, 138, 122, 105, 87, 67, 46, 24 };
    // Row 5 is not in rows and column 5 is not in columns, so reading along them never lands on a
    // crossing line.
    const auto freeRow = 5, freeColumn = 5;

    for (auto x : columns)
    {
        EXPECT_TRUE (near (image.getPixelAt (x, freeRow), frequencyLine)) << "column " << x;
        // Black at x + 1 shows each frequency line is one pixel wide; y - 1 does the same for gain
        // lines.
        EXPECT_TRUE (near (image.getPixelAt (x + 1, freeRow), black)) << "column " << x + 1;
    }

    for (auto y : rows)
    {
        EXPECT_TRUE (near (image.getPixelAt (freeColumn, y), gainLine)) << "row " << y;
        EXPECT_TRUE (near (image.getPixelAt (freeColumn, y - 1), black)) << "row " << y - 1;
    }

    // The last column stays black, so the top line is not pulled inside the image.
    EXPECT_TRUE (near (image.getPixelAt (spectrumWidth - 1, freeRow), black));
    // (305, 55) lies on no listed column or row, so it must be plain background.
    EXPECT_TRUE (near (image.getPixelAt (freeColumn + 300, freeRow + 50), black));
}

//==============================================================================
/** The overlay over a real processor's state (fundamental 80 Hz, pair 1 viewed). */
class OverlayFixture : public ::testing::Test
{
protected:
    // Bounds are set before any paint, so the overlay lays out against the full spectrum size.
    OverlayFixture() { overlay.setBounds (0, 0, spectrumWidth, spectrumHeight); }

    KovuAudioProcessor processor;
    // Declared after processor, so the processor exists before the overlay reads its state.
    SpectrumControls overlay { processor.parameterState, processor.pluginState };
};

TEST_F (OverlayFixture, MarkersAndTextsStandAtTheBandFrequencies)
{
    // Every column table below assumes the 80 Hz default, so the test stops if that changes.
    ASSERT_EQ (overlay.bandFrequencies[0].load(), 80.0f);
    const auto image = paintInto (overlay);

    const auto viewedOctave = juce::Colours::cyan.withAlpha ((juce::uint8) 0xcc);
    // Pairs that are not viewed use a slightly darker, more transparent cyan than the viewed
    // pair's 0xcc alpha.
    const auto otherOctave = juce::Colours::cyan.withBrightness (0.9f).withAlpha ((juce::uint8) 0x99);
    const int octaveColumns[] = { 274, 389, 509, 631, 755, 879, 1004, 1129 };
    const int resonantColumns[] = { 340, 459, 580, 703, 828, 952, 1077, 1202 };

    for (int pair = 0; pair < 8; ++pair)
    {
        SCOPED_TRACE (pair);
        // The viewed pair's span is drawn over its octave marker.
        const auto span = juce::Colours::cyan.withAlpha ((juce::uint8) 0x33);
        EXPECT_TRUE (near (image.getPixelAt (octaveColumns[pair], 200), pair == 0 ? viewedOctave.overlaidWith (span) : otherOctave))
            << image.getPixelAt (octaveColumns[pair], 200).toDisplayString (true) << " left "
            << image.getPixelAt (octaveColumns[pair] - 1, 200).toDisplayString (true);
        EXPECT_TRUE (near (image.getPixelAt (resonantColumns[pair], 25), juce::Colours::green.withAlpha ((juce::uint8) (pair == 0 ? 0xe6 : 0xb2))));
        // A zero green channel one row higher shows the resonant marker begins exactly at row 25.
        EXPECT_EQ (image.getPixelAt (resonantColumns[pair], 24).getGreen(), 0) << "resonant markers start at row 25";
    }

    // Column 300 lies between the first two octave columns, 274 and 389, inside pair 0's span;
    // column 400 lies in pair 1's range, where no span is drawn.
    EXPECT_TRUE (near (image.getPixelAt (300, 200), juce::Colours::cyan.withAlpha ((juce::uint8) 0x33))) << "the viewed span";
    EXPECT_EQ (image.getPixelAt (400, 200).getAlpha(), 0) << "no span for the other pairs";

    EXPECT_GT (textPixels (image), 20) << "\"Oct 1\" and \"80 Hz\" right of the first marker";
}

TEST_F (OverlayFixture, WithoutTheMessageThreadTheTextsWaitForALaterPaint)
{
    // This first paint runs on the test's own thread and draws the texts; the second runs on a new
    // thread.
    const auto withTexts = paintInto (overlay);
    // Cleared here so that the check below proves the off-thread paint set the flag again.
    overlay.imagePainter.imageDirty = false;

    juce::Image withoutTexts;
    // Joined before any result is read, so withoutTexts is complete when the checks run.
    std::thread painter ([&] { withoutTexts = paintInto (overlay); });
    painter.join();

    EXPECT_TRUE (overlay.imagePainter.imageDirty.load()) << "another paint is asked for";
    EXPECT_GT (textPixels (withTexts), 20);
    EXPECT_EQ (textPixels (withoutTexts), 0);
    EXPECT_TRUE (near (withoutTexts.getPixelAt (274, 200), juce::Colours::cyan.withAlpha ((juce::uint8) 0xcc).overlaidWith (juce::Colours::cyan.withAlpha ((juce::uint8) 0x33)))) << "markers are drawn";
}

TEST_F (OverlayFixture, ButtonsSpanTheOctavesAndChooseTheViewedPair)
{
    // Each button starts at its octave marker and reaches the next one, for example 274 + 115 =
    // 389; the last runs to 1254, past the 1250-pixel width.
    const juce::Rectangle<int> expected[] = { { 274, 0, 115, 245 }, { 389, 0, 120, 245 }, { 509, 0, 122, 245 }, { 631, 0, 124, 245 }, { 755, 0, 124, 245 }, { 879, 0, 125, 245 }, { 1004, 0, 125, 245 }, { 1129, 0, 125, 245 } };

    for (int pair = 0; pair < 8; ++pair)
        EXPECT_EQ (overlay.bandViewButtons[pair]->getBounds(), expected[pair]) << "pair " << pair;

    // Clicking the third button stores 3 in the tree but 2 in viewIndex, so the tree's value is
    // one higher than the index.
    overlay.bandViewButtons[2]->triggerClick();
    testsupport::waitUntil ([&] { return (int) processor.pluginState[viewFilterIdt] == 3; });
    testsupport::waitUntil ([&] { return overlay.viewIndex.load() == 2; });
}

TEST_F (OverlayFixture, LabelsShowOnlyOutsideTheBandsAndTheHandlesSitAtTheCutoffs)
{
    for (int i = 0; i < SpectrumControls::numLabels; ++i)
        EXPECT_EQ (overlay.frequencyLabels[i]->isVisible(), i < 2 || i == 9) << overlay.frequencyLabels[i]->getText();

    EXPECT_EQ (overlay.frequencyLabels[9]->getX(), spectrumWidth) << "20K is above every band but lies outside";

    // Both handles are 16 pixels wide over the full height, one starting at 66 and one at 1223.
    EXPECT_EQ (overlay.cutoffHandles[0]->getOpenGLBounds(), juce::Rectangle<int> (66, 0, 16, 245));
    EXPECT_EQ (overlay.cutoffHandles[1]->getOpenGLBounds(), juce::Rectangle<int> (1223, 0, 16, 245));
    EXPECT_EQ (overlay.cutoffHandles[0]->getTooltip(), "Double click to toggle. Mouse wheel controls slope.");
    EXPECT_EQ (overlay.cutoffHandles[1]->getName(), "Draggable: Lowpass Cutoff ");
}

TEST_F (OverlayFixture, ADoubleClickTogglesTheSlopeBetweenItsLargestAndMiddleValues)
{
    for (auto [prefix, index] : { std::pair { "highpass", 0 }, std::pair { "lowpass", 1 } })
    {
        SCOPED_TRACE (prefix);
        const juce::String slope = juce::String (prefix) + "Slope";
        auto& handle = *overlay.cutoffHandles[index];
        // Both slopes start at 2, the middle value.
        ASSERT_EQ (testsupport::plainValue (processor, slope), 2.0f);

        // A double click goes from 2 to 4 and from 4 back to 2; from 0 it also goes to 4, and the
        // slope is then put back to 2.
        handle.onDoubleClick (true);
        EXPECT_EQ (testsupport::plainValue (processor, slope), 4.0f);
        handle.onDoubleClick (true);
        EXPECT_EQ (testsupport::plainValue (processor, slope), 2.0f);

        testsupport::setPlainValue (processor, slope, 0.0f);
        handle.onDoubleClick (true);
        EXPECT_EQ (testsupport::plainValue (processor, slope), 4.0f);
        testsupport::setPlainValue (processor, slope, 2.0f);
    }
}

//==============================================================================
/** The four spectrum layers over a real processor, stacked as the editor stacks
    them, in a window of the normal layout's size. */
class SpectrumEditor : public zarq::Editor
{
public:
    explicit SpectrumEditor (KovuAudioProcessor& p)
        : zarq::Editor (p),
          lines (p.parameterState, p.pluginState),
          renderer (p.inputAnalyzer, p.outputAnalyzer),
          controls (p.parameterState, p.pluginState)
    {
        // Each band adds itself to the plotter and each cut filter is added, so the drawn curve
        // combines them all.
        for (auto* band : p.bands)
            band->addToFilterPlotter (plotter);

        for (auto* cut : p.cutFilters)
            plotter.addFilter (cut);

        plotter.frequencyRange = SpectrumAxis::range();
        // The plotter's vertical scale takes the range of the first band's gain parameter.
        plotter.gainRange = p.parameterState.getParameter ("octaveFilterGain0")->getNormalisableRange();

        // The four layers are added in order, grid first and controls last, the stacking the curve
        // test relies on when the marker covers the band's own column.
        lines.addCachedAndMakeVisible (&content, this, true);
        renderer.addCachedAndMakeVisible (&content, this, true);
        plotter.addCachedAndMakeVisible (&content, this, true);
        controls.addCachedAndMakeVisible (&content, this, true);

        attachOpenGLContext();
        resizeMasterRenderer (1400, 900, true);
        finishConstruction();
    }

    // The editor is shut down here, while the layer members still exist.
    ~SpectrumEditor() override { shutDownEditor(); }

    void editorResized() override
    {
        // All four layers share one area, so their pixel coordinates line up and screenshots read
        // at (75, 70) plus the spectrum coordinate.
        for (juce::Component* layer : { (juce::Component*) &lines, (juce::Component*) &renderer, (juce::Component*) &plotter, (juce::Component*) &controls })
            layer->setBounds (area);
    }

    const juce::Rectangle<int> area { 75, 70, spectrumWidth, spectrumHeight };
    SpectrumLines lines;
    SpectrumAnalyzerRenderer renderer;
    zarq::FilterResponsePlotter plotter;
    SpectrumControls controls;
};

class SpectrumOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before anything else is created, so a skipped test starts no audio thread.
        KALVO_SKIP_WITHOUT_DISPLAY();

        // The processor is prepared before the audio thread first calls processBlock.
        processor.prepareToPlay (48000.0, 512);
        audio = std::thread ([this] { playSine(); });

        editor = std::make_unique<SpectrumEditor> (processor);
        probe = std::make_unique<testsupport::OpenGLProbe> (*editor);
        testsupport::showOnDesktop (*editor, { 20, 20 });
        // Waits up to 10 seconds for the overlay to use OpenGL and the black pane to hide, then
        // for two rendered frames; a failed ASSERT here ends the test before its body runs.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor->controls.openGLInUse.load() && ! editor->blackPane->isVisible(); }, 10000));
        ASSERT_TRUE (probe->waitForFrames (2));
    }

    void TearDown() override
    {
        // The editor closes while audio still plays; only then does the flag stop the loop, and
        // the join is skipped when SetUp never started the thread.
        testsupport::closeCheckingOpenGLErrors (probe, editor);
        playing = false;

        if (audio.joinable())
            audio.join();
    }

    /** The host's audio thread: a steady 1 kHz sine at a quarter of full scale in
        both channels, in real time. */
    void playSine()
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        double phase = 0.0;
        // 2π·1000/48000 ≈ 0.131 radians per sample, so one cycle takes 48 samples.
        const auto step = juce::MathConstants<double>::twoPi * 1000.0 / 48000.0;

        while (playing.load())
        {
            // The phase carries across blocks, so the sine has no jump at block edges.
            for (int i = 0; i < block.getNumSamples(); ++i, phase += step)
                for (int c = 0; c < 2; ++c)
                    block.setSample (c, i, (float) (0.25 * std::sin (phase)));

            processor.processBlock (block, midi);
            // A 512-sample block lasts about 10.7 ms at 48 kHz, so a 10 ms pause keeps the feed
            // close to real time.
            juce::Thread::sleep (10);
        }
    }

    juce::Image capture() { return testsupport::captureScreenArea (editor->getScreenBounds()); }

    /** The top-most row in a column of the spectrum area where the predicate holds. */
    template <typename Predicate>
    static int topRow (const juce::Image& shot, int x, Predicate&& predicate)
    {
        // Scans the screenshot's rows 70..314 at column 75 + x and returns the row relative to the
        // spectrum area, or spectrumHeight when no pixel matches.
        for (int y = 70; y < 70 + spectrumHeight; ++y)
            if (predicate (shot.getPixelAt (75 + x, y)))
                return y - 70;

        return spectrumHeight;
    }

    static bool isWhite (juce::Colour c) { return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150; }
    // The analyzer fill has little red but green and blue above 60.
    static bool isFill (juce::Colour c) { return c.getRed() < 40 && c.getGreen() > 60 && c.getBlue() > 60; }

    KovuAudioProcessor processor;
    std::atomic<bool> playing { true };
    std::thread audio;
    std::unique_ptr<SpectrumEditor> editor;
    std::unique_ptr<testsupport::OpenGLProbe> probe;
};

TEST_F (SpectrumOnScreen, ASineShowsAtItsColumnAndTheCurveFollowsTheBands)
{
    // The outline's own axis: 1 kHz sits log2 (50) tenths across.
    const auto sineColumn = juce::roundToIntAccurate (std::log2 (1000.0 / 20.0) * spectrumWidth / 10.0);
    const auto quietColumn = juce::roundToIntAccurate (std::log2 (200.0 / 20.0) * spectrumWidth / 10.0);

    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        const auto shot = capture();
        // The peak must reach above row 80 at 1 kHz while the fill at 200 Hz stays below row 150.
        return shot.isValid() && topRow (shot, sineColumn, isFill) < 80 && topRow (shot, quietColumn, isFill) > 150;
    },
                                                   20000))
        << "the sine's peak stands out at its column";

    // The flat curve at 0 dB, then a band boosted by 12 dB lifts it at its frequency,
    // as the screen shows it: the top-most white pixel of a column beside the band's
    // own, which its marker line covers (the overlay lies above the curve).
    const auto curveColumn = (int) (SpectrumAxis::range().convertTo0to1 (640.0f) * spectrumWidth) + 2;
    auto curveRow = -1;
    // The row found is kept in curveRow for the failure message; a match is within two rows.
    const auto curveReaches = [&] (float row) {
        const auto shot = capture();
        curveRow = shot.isValid() ? topRow (shot, curveColumn, isWhite) : -1;
        return std::abs ((float) curveRow - row) <= 2.0f;
    };

    // 245 / 2 is 122 in integer division, the 0 dB row of the grid test.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return curveReaches (spectrumHeight / 2); }, 10000))
        << "flat at 0 dB: row " << curveRow;

    testsupport::setPlainValue (processor, "octaveFilterGain3", 12.0f);
    // (1 - (72/78)^2.641927) × 245 ≈ 46.7, so rows 45 to 48 pass.
    const auto boostedRow = (1.0f - std::pow (72.0f / 78.0f, 2.641927f)) * spectrumHeight;
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return curveReaches (boostedRow); }, 10000))
        << "lifted to +12 dB at 640 Hz: row " << curveRow;
    testsupport::runMessageLoopFor (500);

    const auto shot = capture();
    ASSERT_TRUE (shot.isValid());
    testsupport::keepScreenshot (shot, "spectrum-display.png");
}

TEST_F (SpectrumOnScreen, MovingTheFundamentalMovesTheMarkersAndButtons)
{
    auto& controls = editor->controls;
    const auto oldX = controls.bandX (80.0f, spectrumWidth);
    const auto newX = controls.bandX (100.0f, spectrumWidth);
    // Buttons start at the fundamental's marker column, as the overlay layout test shows.
    ASSERT_EQ (controls.bandViewButtons[0]->getX(), oldX);

    // A host's thread changes the fundamental; the tree follows on the 60 Hz tick.
    std::thread host ([&] { testsupport::setPlainValue (processor, "tuneFreq", 100.0f); });
    // Joined so the parameter is set before the wait starts.
    host.join();

    testsupport::waitUntil ([&] { return controls.bandViewButtons[0]->getX() == newX; });
    EXPECT_EQ (controls.bandFrequencies[0].load(), 100.0f);

    // Looks at spectrum row 200, offset by the editor's (75, 70), for a pixel with strong green
    // and little red.
    const auto markerAt = [&] (const juce::Image& image, int x) { return image.getPixelAt (75 + x, 70 + 200).getGreen() > 150 && image.getPixelAt (75 + x, 70 + 200).getRed() < 60; };

    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        const auto image = capture();
        // The new marker must appear and the old one vanish within 20 seconds.
        return image.isValid() && markerAt (image, newX) && ! markerAt (image, oldX);
    },
                                                   20000));

    // A band frequency written on another thread is stored there, and the buttons
    // follow on the message thread.
    auto band1 = processor.pluginState.getChildWithName (subFiltersTreeIdt).getChild (1);
    std::thread restore ([&] { band1.setProperty (frequencyIdt, 400.0f, nullptr); });
    restore.join();
    // Read straight after the join without waiting, so the stored frequency must already be set on
    // the writing thread; only the button positions are awaited.
    EXPECT_EQ (controls.bandFrequencies[1].load(), 400.0f);
    testsupport::waitUntil ([&] { return controls.bandViewButtons[1]->getX() == controls.bandX (400.0f, spectrumWidth); });
}
} // namespace
} // namespace spectrum_display_test
