// The level meter: which rows of the bar take which colour for a level, how
// levels reach it from a tap, and its marker layer with and without the
// message thread.

#include "zarq/widgets/VectorMeter.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <thread>

namespace vector_meter_test
{
namespace
{
using Tap = zarq::GainTap<float>;

const juce::Colour green (0xff008000), yellow (0xffc4c400), red (0xffb60000), background (0xff1c1c1c);

constexpr int meterWidth = 18;
constexpr int meterHeight = 744;

/** Rows [top, bottom) of one colour; nullopt when the colour is absent. */
using Rows = std::optional<std::pair<int, int>>;

/** The rows of the bar drawn in colour, checking that each is one run across
    the whole width. */
Rows rowsOf (const juce::Image& image, juce::Colour colour)
{
    int top = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        if (image.getPixelAt (0, y) != colour)
            continue;

        for (int x = 0; x < image.getWidth(); ++x)
            EXPECT_EQ (image.getPixelAt (x, y), colour) << "row " << y << " x " << x;

        if (top < 0)
            top = y;
        else
            EXPECT_EQ (y, bottom) << "colour rows are not contiguous";

        bottom = y + 1;
    }

    if (top < 0)
        return std::nullopt;

    return std::make_pair (top, bottom);
}

juce::Image paintBar (zarq::VectorMeter& meter)
{
    juce::Image image (juce::Image::ARGB, meterWidth, meterHeight, true);
    juce::Graphics g (image);
    meter.cachedImagePaint (g, image.getBounds());
    return image;
}

struct BarCase
{
    float level;
    Rows green, yellow, red;
};

std::ostream& operator<< (std::ostream& os, const BarCase& c) { return os << "level " << c.level; }

class VectorMeterBar : public ::testing::TestWithParam<BarCase>
{
};

TEST_P (VectorMeterBar, FillsEachColourZoneUpToTheLevel)
{
    const auto& expected = GetParam();
    zarq::VectorMeter meter ("meter");
    meter.level = expected.level;

    const auto image = paintBar (meter);
    EXPECT_EQ (rowsOf (image, green), expected.green);
    EXPECT_EQ (rowsOf (image, yellow), expected.yellow);
    EXPECT_EQ (rowsOf (image, red), expected.red);

    // Everything else is background.
    const auto top = expected.red ? expected.red->first : expected.yellow ? expected.yellow->first
                                                      : expected.green    ? expected.green->first
                                                                          : meterHeight;

    for (int y = 0; y < top; ++y)
        ASSERT_EQ (image.getPixelAt (meterWidth / 2, y), background) << "row " << y;
}

// -12 dB sits at row 218 and -3 dB at row 62 of 744 (rounded, halves away from zero).
INSTANTIATE_TEST_SUITE_P (Levels,
                          VectorMeterBar,
                          ::testing::Values (BarCase { 0.0f, std::nullopt, std::nullopt, std::nullopt },
                                             BarCase { 0.0630957f, std::make_pair (372, 744), std::nullopt, std::nullopt },
                                             BarCase { 0.25118864f, std::make_pair (218, 744), std::nullopt, std::nullopt },
                                             BarCase { 0.26f, std::make_pair (218, 744), std::make_pair (213, 218), std::nullopt },
                                             BarCase { 0.5f, std::make_pair (218, 744), std::make_pair (119, 218), std::nullopt },
                                             BarCase { 0.70794576f, std::make_pair (218, 744), std::make_pair (62, 218), std::nullopt },
                                             BarCase { 0.8f, std::make_pair (218, 744), std::make_pair (62, 218), std::make_pair (41, 62) },
                                             BarCase { 1.0f, std::make_pair (218, 744), std::make_pair (62, 218), std::make_pair (0, 62) }));

/** A meter on a tap whose ticks the test runs by hand. */
struct MeterOnTap
{
    MeterOnTap() { meter.setTapToRead (tap); }

    /** The level the meter holds after the tap has delivered peak. */
    float deliver (float peak)
    {
        tap.pushBlockPeak (peak);
        tap.tick();
        tap.pushBlockPeak (peak);
        tap.tick();
        return meter.level.load();
    }

    Tap tap { 0.0f };
    zarq::VectorMeter meter { "meter" };
};

TEST (VectorMeter, StoresTheTapsLevelClampedToFullScaleAndAsksForARedraw)
{
    MeterOnTap fixture;
    EXPECT_EQ (fixture.meter.level.load(), 0.0f) << "empty until the tap has ticked";

    fixture.meter.imagePainter.imageDirty = false;
    EXPECT_EQ (fixture.deliver (0.5f), 0.5f);
    EXPECT_TRUE (fixture.meter.imagePainter.imageDirty.load());

    EXPECT_EQ (fixture.deliver (1.5f), 1.0f) << "a clipping level shows a full bar";

    fixture.meter.reader->onValue (-0.2f);
    EXPECT_EQ (fixture.meter.level.load(), 0.0f);

    // What no clamp catches draws as silence, and the next level as itself.
    fixture.meter.setLevel (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (fixture.meter.level.load(), 0.0f);
    fixture.meter.setLevel (std::numeric_limits<float>::infinity());
    EXPECT_EQ (fixture.meter.level.load(), 1.0f);
    fixture.meter.setLevel (0.25f);
    EXPECT_EQ (fixture.meter.level.load(), 0.25f);
}

TEST (VectorMeter, EachCallToSetTapToReadLeavesOneReaderOnTheTap)
{
    Tap first { 0.0f }, second { 0.0f };
    zarq::VectorMeter meter ("meter");

    meter.setTapToRead (first);
    meter.setTapToRead (first);
    EXPECT_EQ (first.getNumReaders(), 1);

    meter.setTapToRead (second);
    EXPECT_EQ (first.getNumReaders(), 0);
    EXPECT_EQ (second.getNumReaders(), 1);

    second.pushBlockPeak (0.25f);
    second.tick();
    second.tick();
    EXPECT_EQ (meter.level.load(), 0.25f);
}

TEST (VectorMeter, OutlivesItsTap)
{
    auto tap = std::make_unique<Tap> (0.0f);
    auto meter = std::make_unique<zarq::VectorMeter> ("meter");
    meter->setTapToRead (*tap);

    tap.reset();
    EXPECT_EQ (meter->reader->tap.get(), nullptr);
    meter.reset(); // must not touch the destroyed tap (the sanitiser build would see it)
}

TEST (VectorMeter, TakesNoClicksAndItsMarkerLayerCoversIt)
{
    zarq::VectorMeter meter ("left meter inputGain");
    EXPECT_EQ (meter.getName(), "left meter inputGain");

    bool onSelf = true, onChildren = true;
    meter.getInterceptsMouseClicks (onSelf, onChildren);
    EXPECT_FALSE (onSelf);
    EXPECT_FALSE (onChildren);

    meter.setBounds (3, 90, meterWidth, meterHeight);
    EXPECT_EQ (meter.overlay.getBounds(), juce::Rectangle<int> (meterWidth, meterHeight));
    EXPECT_EQ (meter.getChildComponent (meter.getNumChildComponents() - 1), &meter.overlay);
    EXPECT_TRUE (meter.overlay.isVisible());
}

/** The marker layer drawn into an image of the meter's size. */
juce::Image paintMarkers (zarq::VectorMeter& meter)
{
    juce::Image image (juce::Image::ARGB, meterWidth, meterHeight, true);
    juce::Graphics g (image);
    meter.overlay.cachedImagePaint (g, image.getBounds());
    return image;
}

bool rowIsBlackAcross (const juce::Image& image, int y)
{
    // The line is drawn in two pieces meeting inside a pixel, which the
    // anti-aliasing leaves a little translucent.
    for (int x = 1; x < image.getWidth() - 1; ++x)
        if (image.getPixelAt (x, y).getAlpha() < 160 || image.getPixelAt (x, y).getBrightness() > 0.1f)
            return false;

    return true;
}

int opaquePixelsInside (const juce::Image& image, int top, int bottom)
{
    int count = 0;

    for (int y = top; y < bottom; ++y)
        for (int x = 1; x < image.getWidth() - 1; ++x)
            count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    return count;
}

bool hasBorderOnly (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (0, y).getAlpha() == 0 || image.getPixelAt (image.getWidth() - 1, y).getAlpha() == 0)
            return false;

    return rowIsBlackAcross (image, 0) && rowIsBlackAcross (image, image.getHeight() - 1)
           && opaquePixelsInside (image, 1, image.getHeight() - 1) == 0;
}

TEST (VectorMeter, MarkerLayerDrawsLinesWithLabelsBelowThemAndABorder)
{
    zarq::VectorMeter meter ("meter");
    meter.setSize (meterWidth, meterHeight);
    const auto image = paintMarkers (meter);

    // -3, -6, -12, -18, -24, -36, -48, -60 and -80 dB (rows truncated; a
    // row may move by one with the float arithmetic).
    for (const auto row : { 61, 118, 217, 301, 371, 480, 557, 612, 670 })
    {
        EXPECT_TRUE (rowIsBlackAcross (image, row - 1) || rowIsBlackAcross (image, row) || rowIsBlackAcross (image, row + 1))
            << "marker row " << row;
        EXPECT_GT (opaquePixelsInside (image, row + 2, row + 14), 0) << "label below row " << row;
    }

    EXPECT_FALSE (rowIsBlackAcross (image, 160));
    EXPECT_EQ (opaquePixelsInside (image, 670 + 15, meterHeight - 1), 0) << "nothing below the last label";
}

TEST (VectorMeter, MarkerLabelsReadAsPlainNumbers)
{
    for (const auto decibels : zarq::VectorMeter::markerDecibels)
        EXPECT_EQ (juce::String ((float) -decibels), juce::String (-decibels));
}

TEST (VectorMeter, WithoutTheMessageThreadTheMarkerLayerDrawsTheBorderAndAsksForAnotherPass)
{
    zarq::VectorMeter meter ("meter");
    meter.setSize (meterWidth, meterHeight);
    meter.overlay.imagePainter.imageDirty = false;

    // A thread that does not hold the message thread and has no window
    // context to ask for it cannot draw the texts.
    juce::Image image;
    std::thread painter ([&] { image = paintMarkers (meter); });
    painter.join();

    EXPECT_TRUE (hasBorderOnly (image));
    EXPECT_TRUE (meter.overlay.imagePainter.imageDirty.load()) << "the layer must be drawn again";

    meter.overlay.imagePainter.imageDirty = false;
    EXPECT_FALSE (hasBorderOnly (paintMarkers (meter))) << "the message thread always draws the markers";
    EXPECT_FALSE (meter.overlay.imagePainter.imageDirty.load());
}
} // namespace
} // namespace vector_meter_test
