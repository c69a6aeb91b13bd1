/*
 * Checks the spectrum outline that FFTProcessing::createPath builds and how SpectrumAnalyzer and
 * SpectrumAnalyzerRenderer paint it, with no analysis thread. feed pushes one hop of a signal at a
 * time and calls processNextFrame until enough frames are analysed; outline then turns the path
 * into its list of points. The x axis runs ten octaves up from 20 Hz across the width, and the
 * height is the cube root of the level. Points are whole pixels at least 3 apart. A falling point
 * sinks 2 pixels per build, so the number of builds, not frames, sets how far it has fallen.
 */
#include "spectrum/SpectrumAnalyzerRenderer.h"
#include "support/AnalyserTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace spectrum_outline_test
{
namespace
{
constexpr double sampleRate = 48000.0;

/** Feeds blocks of the source (one channel) and analyses every frame they make,
    without the analyser's own thread. */
void feed (FFTProcessing& processing, testsupport::SineBlockSource& source, int frames)
{
    juce::AudioBuffer<float> block (1, FFTProcessing::hopSize);
    // Stops after the first block that brings the count of analysed frames to at least frames.
    auto analysed = 0;

    while (analysed < frames)
    {
        source.fill (block, 1, block.getNumSamples());
        processing.pushBlock (block, 1, block.getNumSamples());

        while (processing.processNextFrame())
            ++analysed;
    }
}

/** Enough frames of the sine for the six-frame mean to settle on it. */
void settleOnSine (FFTProcessing& processing, double frequency, float amplitude = 1.0f)
{
    testsupport::SineBlockSource sine (frequency, sampleRate, amplitude);
    feed (processing, sine, 8);
}

std::vector<juce::Point<float>> vertices (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;

    // A closePath element carries no point of its own, so it is skipped.
    for (juce::Path::Iterator element (path); element.next();)
        if (element.elementType != juce::Path::Iterator::closePath)
            points.emplace_back (element.x1, element.y1);

    return points;
}

std::vector<juce::Point<float>> outline (FFTProcessing& processing, int width = 1000, int height = 200)
{
    juce::Path path;
    // The area starts at (7, 9), but outlines still begin at x 0, so only its width and height
    // matter; 20.0f is the frequency placed at x 0.
    processing.createPath (path, 20.0f, { 7, 9, width, height });
    return vertices (path);
}

juce::Point<float> highest (const std::vector<juce::Point<float>>& points)
{
    // Takes the smallest y, since y grows downward and 0 is full level; on a tie min_element keeps
    // the first, leftmost point.
    return *std::min_element (points.begin(), points.end(), [] (auto a, auto b) { return a.y < b.y; });
}

class OutlineFixture : public ::testing::Test
{
protected:
    void SetUp() override { processing.prepare (sampleRate); }

    FFTProcessing processing;
};

TEST_F (OutlineFixture, ASineOnABinPeaksAtTheFirstXOfItsMergedBinsAndClosesAlongTheBottom)
{
    // 1500 Hz is bin 64; bins 63 (x 621) and 64 (x 623) merge into the first's x.
    settleOnSine (processing, testsupport::binFrequency (64, sampleRate));
    const auto points = outline (processing);

    // At least the starting corner, the peak, its neighbour and the two closing points.
    ASSERT_GE (points.size(), 5u);
    EXPECT_EQ (points.front(), juce::Point<float> (0.0f, 200.0f)) << "the area's position is ignored";

    const auto peak = std::find_if (points.begin(), points.end(), [] (auto p) { return p.y == 0.0f; });
    ASSERT_NE (peak, points.end());
    EXPECT_EQ (peak->x, 621.0f);
    EXPECT_EQ (*(peak + 1), juce::Point<float> (625.0f, 41.0f)) << "bin 65 at half the level: 200 (1 - cbrt 0.5)";

    // The outline closes along the bottom edge: to the right corner, then back to the starting
    // corner.
    EXPECT_EQ (points[points.size() - 2], juce::Point<float> (1000.0f, 200.0f));
    EXPECT_EQ (points.back(), juce::Point<float> (0.0f, 200.0f));

    // Whole pixels, at least 3 apart, never more than one point per 3 pixels.
    for (size_t i = 1; i + 2 < points.size(); ++i)
    {
        // i runs from 1 to size − 3, which skips the starting corner and the two closing points.
        // Spacing is checked only from i = 2, because the first outline point may lie within 3
        // pixels of the corner.
        EXPECT_EQ (points[i].x, std::round (points[i].x));
        EXPECT_EQ (points[i].y, std::round (points[i].y));

        if (i > 1)
        {
            EXPECT_GE (points[i].x - points[i - 1].x, 3.0f) << "at " << i;
        }
    }

    // At 48 kHz the bins above 20480 Hz lie right of the area's right edge.
    EXPECT_GT (points[points.size() - 3].x, 1000.0f);
}

TEST_F (OutlineFixture, TheHeightIsTheCubeRootOfTheLevel)
{
    struct Case
    {
        float amplitude;
        float expectedY;
    };

    // y = 200 × (1 − cube root of the amplitude). An amplitude of 0.125 has cube root 0.5, giving
    // y 100; 0.001 has cube root 0.1, giving y 180.
    for (const auto& c : { Case { 1.0f, 0.0f }, Case { 0.125f, 100.0f }, Case { 0.001f, 180.0f } })
    {
        SCOPED_TRACE (c.amplitude);
        // Restarts from silence before each amplitude, so the louder earlier case does not hold
        // the outline up.
        processing.requestReset();
        settleOnSine (processing, testsupport::binFrequency (64, sampleRate), c.amplitude);
        EXPECT_NEAR (highest (outline (processing)).y, c.expectedY, 1.0f);
    }
}

TEST_F (OutlineFixture, ItsAxisIsTenOctavesFromTwentyHertzNotTheGrids)
{
    // Bin 3 (70.3 Hz) sits at log2 (70.3 / 20) tenths of the width; the grid would
    // put that frequency at 20 % of it.
    settleOnSine (processing, testsupport::binFrequency (3, sampleRate));
    const auto peak = highest (outline (processing));
    // log2 (70.3125 / 20) is 1.81 octaves, and each octave is a tenth of the 1000-pixel width,
    // giving 181.4, which rounds to 181.
    EXPECT_EQ (peak.x, (float) juce::roundToIntAccurate (std::log2 (70.3125 / 20.0) * 100.0));
    EXPECT_EQ (peak.x, 181.0f);
}

TEST_F (OutlineFixture, AFallingSpectrumSinksTwoPixelsPerPaintedBuild)
{
    settleOnSine (processing, testsupport::binFrequency (64, sampleRate));
    ASSERT_EQ (highest (outline (processing)).y, 0.0f);

    // The amplitude is zero, so the frequency given here has no effect.
    testsupport::SineBlockSource silence (1000.0, sampleRate, 0.0f);
    feed (processing, silence, 8);

    // Eight silent frames drop the level at once, but the drawn peak sinks only 2 pixels per
    // build: to 2, then 4, then 6.
    EXPECT_EQ (highest (outline (processing)).y, 2.0f);
    EXPECT_EQ (highest (outline (processing)).y, 4.0f);
    EXPECT_EQ (highest (outline (processing, 1000, 200)).y, 6.0f);

    // A constant (here silent) spectrum keeps sinking to the bottom and stays there.
    for (int build = 0; build < 120; ++build)
        outline (processing);

    // 6 + 2 × 120 is far past 200, so the peak is clamped at the bottom, and a further build
    // matches exactly.
    const auto settled = outline (processing);
    EXPECT_EQ (highest (settled).y, 200.0f);
    EXPECT_EQ (settled, outline (processing));
}

// A zoom changes the height in pixels: a settled spectrum stays where it is
// relative to the new height, in both directions, and a falling one goes on
// falling from its place.
TEST_F (OutlineFixture, ANewHeightScalesThePointsInsteadOfLettingThemFall)
{
    testsupport::SineBlockSource silence (1000.0, sampleRate, 0.0f);
    feed (processing, silence, 8);

    for (int build = 0; build < 60; ++build)
        outline (processing, 1000, 100);

    // The 60 earlier builds sank 2 pixels each, 120 in all, which is more than the 100-pixel
    // height, so everything rests on the bottom.
    ASSERT_EQ (highest (outline (processing, 1000, 100)).y, 100.0f);
    // A point resting at 100 of 100 is scaled to 200 of 200, and then to 50 of 50, rather than
    // falling from where it was.
    EXPECT_EQ (highest (outline (processing, 1000, 200)).y, 200.0f) << "zoomed in";
    EXPECT_EQ (highest (outline (processing, 1000, 50)).y, 50.0f) << "zoomed out";

    settleOnSine (processing, testsupport::binFrequency (64, sampleRate), 0.125f);
    const auto peak = highest (outline (processing, 1000, 200)).y;
    ASSERT_NEAR (peak, 100.0f, 1.0f);
    feed (processing, silence, 8);
    // A peak near y 100 at height 200 scales to about 200 at height 400, then sinks one step,
    // giving 2 × peak + 2.
    EXPECT_NEAR (highest (outline (processing, 1000, 400)).y, 2.0f * peak + 2.0f, 1.0f) << "falling on from its place";
}

TEST (SpectrumOutline, PaintingBelowFortyPixelsDrawsAndMovesNothing)
{
    SpectrumAnalyzer analyser;
    auto& processing = analyser.getFFTProcessing();
    processing.prepare (sampleRate);
    settleOnSine (processing, testsupport::binFrequency (64, sampleRate));
    ASSERT_EQ (highest (outline (processing)).y, 0.0f);

    testsupport::SineBlockSource silence (1000.0, sampleRate, 0.0f);
    feed (processing, silence, 8);

    struct Case
    {
        int height;
        bool draws;
    };

    // Two paints below 40 pixels and then one at 40. The first two must leave both the image and
    // the outline untouched.
    for (const auto& c : { Case { 39, false }, Case { 39, false }, Case { 40, true } })
    {
        SCOPED_TRACE (c.height);
        // The 60 rows leave room for the 40-pixel paint. Columns 600 to 639 hold the bin-64 peak
        // at x 621.
        juce::Image image (juce::Image::ARGB, 1000, 60, true);
        {
            juce::Graphics g (image);
            analyser.paintExternal (g, { 0, 0, 1000, c.height }, juce::Colours::red);
        }

        auto painted = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 600; x < 640; ++x)
                painted += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        EXPECT_EQ (painted > 0, c.draws);
    }

    // Only the 40-pixel paint built an outline: one step down, relative to the
    // 40-pixel height the last step was taken in.
    EXPECT_EQ (highest (outline (processing, 1000, 40)).y, 4.0f);
}

TEST (SpectrumOutline, AnUnpreparedAnalyserDrawsOnlyTheBottomEdge)
{
    FFTProcessing processing;
    // With nothing prepared, the points are the starting corner, the right corner and the return
    // to the start.
    const std::vector<juce::Point<float>> expected { { 0, 200 }, { 1000, 200 }, { 0, 200 } };
    EXPECT_EQ (outline (processing), expected);
}

//==============================================================================
/** Input and output analysers settled on different sines, painted by a renderer. */
class RendererFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Prepared directly rather than through setupAnalyser, so settleOnSine drives the frames
        // on this thread.
        for (auto* analyser : { &input, &output })
            analyser->getFFTProcessing().prepare (sampleRate);

        settleOnSine (input.getFFTProcessing(), testsupport::binFrequency (64, sampleRate));
        // Bin 256 is 6000 Hz, two octaves above the input's 1500 Hz, so the two peaks lie at
        // well-separated x.
        settleOnSine (output.getFFTProcessing(), testsupport::binFrequency (256, sampleRate));
        inputPeak = highest (outline (input.getFFTProcessing())).x;
        outputPeak = highest (outline (output.getFFTProcessing())).x;
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, 1000, 200, true);
        juce::Graphics g (image);
        renderer.cachedImagePaint (g, image.getBounds());
        return image;
    }

    SpectrumAnalyzer input, output;
    SpectrumAnalyzerRenderer renderer { input, output };
    float inputPeak = 0, outputPeak = 0;
};

TEST_F (RendererFixture, TheTwoFlagsChooseWhichSpectrumIsDrawnInWhichColour)
{
    const auto none = juce::Colours::transparentBlack;
    const auto grey = juce::Colours::darkgrey;
    // This cyan is drawn at 0x66 alpha, while the grey is opaque.
    const auto cyan = juce::Colours::cyan.withAlpha ((juce::uint8) 0x66);

    struct Case
    {
        bool io, inputChosen;
        juce::Colour atInputPeak, atOutputPeak;
    };

    // With io off, one spectrum is shown: the output in cyan, or the input in grey when input is
    // chosen. With io on, both are shown, the chosen one cyan and the other grey.
    for (const auto& c : { Case { false, false, none, cyan }, Case { false, true, grey, none },
                           Case { true, false, grey, cyan }, Case { true, true, cyan, grey } })
    {
        SCOPED_TRACE (juce::String ("io ") + (c.io ? "on" : "off") + ", input " + (c.inputChosen ? "on" : "off"));
        renderer.ioSpectrumFlag = c.io;
        renderer.inputSpectrumFlag = c.inputChosen;
        renderer.setSpectrumSettings();
        const auto image = paint();

        for (auto [x, expected] : { std::pair { inputPeak, c.atInputPeak }, std::pair { outputPeak, c.atOutputPeak } })
        {
            // Row 120 lies below both peaks, inside the filled area under each outline.
            const auto pixel = image.getPixelAt ((int) x, 120);
            EXPECT_EQ (pixel.getAlpha(), expected.getAlpha()) << "at x " << x;

            if (expected.getAlpha() > 0)
            {
                // Red and green must match exactly, while blue may differ by one.
                EXPECT_TRUE (pixel.getRed() == expected.getRed() && pixel.getGreen() == expected.getGreen()
                             && std::abs (pixel.getBlue() - expected.getBlue()) <= 1)
                    << "at x " << x << ": " << pixel.toDisplayString (true);
            }
        }
    }
}

TEST_F (RendererFixture, ANewSizeRestartsBothSpectra)
{
    // This first size differs from the renderer's starting one, so both spectra are reset, and
    // processNextFrame then carries out the reset.
    renderer.setBounds (0, 0, 1000, 200);

    for (auto* analyser : { &input, &output })
    {
        analyser->getFFTProcessing().processNextFrame();
        EXPECT_EQ (testsupport::largestLevel (testsupport::readSpectrum (analyser->getFFTProcessing())), 0.0f);
    }

    settleOnSine (input.getFFTProcessing(), testsupport::binFrequency (64, sampleRate));
    // The same 1000 × 200 again resets nothing, so the settled input keeps its level.
    renderer.setBounds (0, 0, 1000, 200);
    input.getFFTProcessing().processNextFrame();
    EXPECT_GT (testsupport::largestLevel (testsupport::readSpectrum (input.getFFTProcessing())), 0.9f)
        << "the same size again resets nothing";
}
} // namespace
} // namespace spectrum_outline_test
