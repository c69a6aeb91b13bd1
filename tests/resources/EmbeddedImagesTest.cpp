// Every picture the editor embeds: decodable, of the size and frame count its
// users assume, opaque where it is a backdrop and see-through around its shape
// elsewhere, and with states that stay distinguishable at the size they are
// shown.
#include <gtest/gtest.h>

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace embedded_images_test
{
namespace
{
// One row per embedded resource: the expected size of the whole decoded image, how many
// equal-height frames are stacked in it from top to bottom, and whether it is a backdrop, which
// decides between the all-opaque check and the transparent-corner check.
struct EmbeddedPicture
{
    const char* resourceName;
    const char* data;
    int size;
    int width;
    int height;
    // Must divide the height exactly, since frameOf slices by integer division; for example, 12800
    // rows over 128 frames give 100 rows each.
    int frames;
    bool backdrop;
};

// One token yields the lookup string and both resource symbols: Overview becomes "Overview_png",
// KalvoBinaryData::Overview_png and KalvoBinaryData::Overview_pngSize, so the name and the data
// cannot drift apart.
#define KALVO_PICTURE(name, w, h, frames, backdrop) \
    EmbeddedPicture { #name "_png", KalvoBinaryData::name##_png, KalvoBinaryData::name##_pngSize, w, h, frames, backdrop }

// Order matters: the knob test reads entry 14 directly and asserts its name before using it.
const EmbeddedPicture pictures[] = {
    KALVO_PICTURE (Kalvo_Off, 75, 75, 1, false),
    KALVO_PICTURE (Kalvo_On, 75, 75, 1, false),
    KALVO_PICTURE (Overview, 130, 40, 1, false),
    KALVO_PICTURE (Overview_Hover, 130, 40, 1, false),
    KALVO_PICTURE (Panel_Switch_Off, 67, 32, 1, false),
    KALVO_PICTURE (Panel_Switch_On, 67, 32, 1, false),
    KALVO_PICTURE (Topbar_Button, 140, 55, 1, false),
    KALVO_PICTURE (Topbar_Button_Hover, 140, 55, 1, false),
    KALVO_PICTURE (Topbar_Button_Wide, 155, 55, 1, false),
    KALVO_PICTURE (Topbar_Button_Wide_Hover, 155, 55, 1, false),
    KALVO_PICTURE (Topbar_Round, 45, 45, 1, false),
    KALVO_PICTURE (Topbar_Round_Hover, 45, 45, 1, false),
    KALVO_PICTURE (Input_Box, 80, 30, 1, false),
    KALVO_PICTURE (Input_Box_Small, 70, 26, 1, false),
    KALVO_PICTURE (Upper_Knob_Orange, 100, 12800, 128, false),
    KALVO_PICTURE (Indicator_light, 100, 300, 3, false),
    KALVO_PICTURE (Back_Slider_Cropped, 33, 67, 1, false),
    KALVO_PICTURE (Front_Slider_Cropped, 30, 60, 1, false),
    KALVO_PICTURE (Kalvo_BG_Back, 1450, 1000, 1, true),
    KALVO_PICTURE (Kalvo_BG_FRONT, 1400, 900, 1, true),
    KALVO_PICTURE (ZARQ_Kalvo_Logo, 243, 51, 1, false),
};

// Goes through ImageCache, so decoding the same data again may return an already cached image;
// data that does not decode gives an invalid image, which the tests check with isValid.
juce::Image decode (const EmbeddedPicture& picture)
{
    return juce::ImageCache::getFromMemory (picture.data, picture.size);
}

// Frame k covers rows k*h up to k*h+h-1, with h = height / frames; for the 300-row light with 3
// frames, frame 2 starts at row 200. Expects frames > 0 and frame < frames.
juce::Image frameOf (const juce::Image& strip, int frames, int frame)
{
    const int h = strip.getHeight() / frames;
    return strip.getClippedImage ({ 0, frame * h, strip.getWidth(), h });
}

/** Mean difference per channel (0..255) of two images of the same size, alpha included. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                   + std::abs (p.getBlue() - q.getBlue()) + std::abs (p.getAlpha() - q.getAlpha());
        }
    }
    // Divides by four channels times the pixel count, so the result stays in 0..255; two 2x2
    // images that differ only by 255 of alpha in one pixel give 255 / 16 ≈ 15.9. b is read at a's
    // coordinates, so it must be at least as large as a.
    return sum / (4.0 * a.getWidth() * a.getHeight());
}

// Averages red, green and blue over every pixel and ignores alpha; each average is truncated to a
// byte and the result is opaque.
juce::Colour meanColour (const juce::Image& image)
{
    double r = 0.0, g = 0.0, b = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            r += p.getRed();
            g += p.getGreen();
            b += p.getBlue();
        }
    }
    const auto n = (double) (image.getWidth() * image.getHeight());
    return juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
}

// Euclidean distance in RGB, from 0 up to about 441.7, which is black against white; alpha is
// ignored.
double colourDistance (juce::Colour a, juce::Colour b)
{
    const auto dr = (double) a.getRed() - b.getRed(), dg = (double) a.getGreen() - b.getGreen(), db = (double) a.getBlue() - b.getBlue();
    return std::sqrt (dr * dr + dg * dg + db * db);
}

/** The picture as a user sees it: scaled to the component and laid on the window's dark grey. */
juce::Image asShown (const juce::Image& picture, int width, int height)
{
    // No alpha channel and not cleared on creation, but fillAll below covers every pixel before
    // anything is drawn; a software image lets getPixelAt read it directly.
    juce::Image shown (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Graphics g (shown);
    g.fillAll (juce::Colour (0xff262626));
    // Downscaling then blends neighbouring source pixels rather than sampling single ones, so a
    // thin state difference can fade as it would when smoothed.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Stretches the whole source into the full target, with no aspect correction; for example, a
    // 75x75 picture is drawn into 20x20.
    g.drawImage (picture, 0, 0, width, height, 0, 0, picture.getWidth(), picture.getHeight());
    return shown;
}

// The named lookup must return the same pointer and size as the symbol. ASSERT_TRUE stops the
// whole test at the first picture that fails to decode, so later entries go unchecked.
TEST (EmbeddedImages, EveryPictureDecodesAtItsSizeAndFrameCount)
{
    for (auto& picture : pictures)
    {
        SCOPED_TRACE (picture.resourceName);

        int namedSize = 0;
        EXPECT_EQ (KalvoBinaryData::getNamedResource (picture.resourceName, namedSize), picture.data);
        EXPECT_EQ (namedSize, picture.size);

        const auto image = decode (picture);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
        EXPECT_EQ (image.getHeight() % picture.frames, 0);
    }
}

// Backdrops must be fully opaque; controls need an alpha channel, zero alpha at all four corners
// of each frame and a solid body.
TEST (EmbeddedImages, BackdropsAreOpaqueAndControlsAreTransparentOutsideTheirShape)
{
    for (auto& picture : pictures)
    {
        SCOPED_TRACE (picture.resourceName);
        const auto image = decode (picture);
        ASSERT_TRUE (image.isValid());

        if (picture.backdrop)
        {
            // A cached image marked opaque shows stale pixels through any gap.
            int seeThrough = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    seeThrough += image.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;
            EXPECT_EQ (seeThrough, 0);
            // Backdrops skip the control checks below.
            continue;
        }

        // Without an alpha channel every pixel reads as opaque, so the corner checks below could
        // never pass.
        EXPECT_TRUE (image.hasAlphaChannel());
        for (int frame = 0; frame < picture.frames; ++frame)
        {
            const auto f = frameOf (image, picture.frames, frame);
            const int r = f.getWidth() - 1, b = f.getHeight() - 1;
            // ASSERT_EQ leaves the whole test at the first visible corner, so later frames and
            // pictures are not reported.
            for (auto corner : { juce::Point<int> (0, 0), { r, 0 }, { 0, b }, { r, b } })
                ASSERT_EQ (f.getPixelAt (corner.x, corner.y).getAlpha(), 0)
                    << "frame " << frame << " corner " << corner.toString();

            // ... and a solid shape inside: at least a tenth of the frame is opaque.
            int solid = 0;
            for (int y = 0; y < f.getHeight(); ++y)
                for (int x = 0; x < f.getWidth(); ++x)
                    solid += f.getPixelAt (x, y).getAlpha() == 255 ? 1 : 0;
            // Multiplying avoids a rounding division: a 75x75 frame has 5625 pixels and needs at
            // least 563 of them opaque.
            EXPECT_GT (solid * 10, f.getWidth() * f.getHeight()) << "frame " << frame;
        }
    }
}

// Only entries with at least two frames take part, which in the table are the knob with 127
// adjacent pairs and the light with 2.
TEST (EmbeddedImages, EveryFilmStripFrameDiffersFromItsNeighbours)
{
    for (auto& picture : pictures)
    {
        if (picture.frames < 2)
            continue;

        SCOPED_TRACE (picture.resourceName);
        const auto strip = decode (picture);
        // Any difference above zero passes, so a single changed channel in a single pixel is
        // enough.
        for (int frame = 1; frame < picture.frames; ++frame)
            EXPECT_GT (meanDifference (frameOf (strip, picture.frames, frame - 1), frameOf (strip, picture.frames, frame)), 0.0)
                << "frames " << frame - 1 << " and " << frame;
    }
}

TEST (EmbeddedImages, KnobFramesTurnTheSameWayFromMinimumToMaximum)
{
    // The pointer's bright pixels move clockwise with the frame; frame 0 points
    // down-left and the last frame down-right, mirror images of each other.
    const auto& knob = pictures[14];
    // Catches a reordered table before index 14 silently names another picture.
    ASSERT_STREQ (knob.resourceName, "Upper_Knob_Orange_png");
    const auto strip = decode (knob);

    auto pointerAngle = [&] (int frame) {
        // Centroid of the brightest pixels inside the knob's body.
        const auto f = frameOf (strip, knob.frames, frame);
        // For the 100x100 knob frames the centre is (50, 50).
        const auto c = juce::Point<float> ((float) f.getWidth() * 0.5f, (float) f.getHeight() * 0.5f);
        juce::Point<float> sum;
        float weight = 0.0f;
        for (int y = 0; y < f.getHeight(); ++y)
        {
            for (int x = 0; x < f.getWidth(); ++x)
            {
                // Pixel centres, so the offsets are symmetric about the frame centre.
                const auto p = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f);
                // Keeps a disc of radius 34 pixels at width 100 and ignores everything beyond it.
                if (p.getDistanceFrom (c) > 0.34f * (float) f.getWidth())
                    continue;
                const auto brightness = f.getPixelAt (x, y).getPerceivedBrightness();
                if (brightness > 0.6f)
                {
                    // Brightness-weighted offset from the centre; dividing by the total weight
                    // below gives the centroid.
                    sum += (p - c) * brightness;
                    weight += brightness;
                }
            }
        }
        EXPECT_GT (weight, 0.0f) << "no pointer in frame " << frame;
        // jmax only avoids dividing by zero when no pixel passed; the EXPECT above already reports
        // that frame.
        const auto d = sum / juce::jmax (weight, 1.0e-6f);
        // Image y grows downward, so -y points up: straight up gives 0, right gives +90, left
        // gives -90 and down-left gives -135.
        return juce::radiansToDegrees (std::atan2 (d.x, -d.y)); // clockwise from twelve o'clock
    };

    // Six degrees of tolerance; frame 64 of 128 must point straight up.
    EXPECT_NEAR (pointerAngle (0), -135.0f, 6.0f);
    EXPECT_NEAR (pointerAngle (64), 0.0f, 6.0f);
    EXPECT_NEAR (pointerAngle (knob.frames - 1), 135.0f, 6.0f);
    // Compares frames 8, 16, ..., 120 each with the frame eight earlier, so the angle must rise at
    // every step, which means turning clockwise; each call recomputes its centroid.
    for (int frame = 8; frame < knob.frames; frame += 8)
        EXPECT_GT (pointerAngle (frame), pointerAngle (frame - 8)) << "frame " << frame;
}

TEST (EmbeddedImages, StatesStayDistinctAtTheSmallestSizeTheyAreShown)
{
    struct Pair
    {
        const char* off;
        const char* on;
        // Design size, halved in the loop with integer division: 41 gives 20 and 55 gives 27.
        int width, height;
    };
    // Smallest design size of each control, before the 50 % zoom halves it.
    const Pair pairs[] = {
        { "Kalvo_Off_png", "Kalvo_On_png", 41, 41 },
        { "Panel_Switch_Off_png", "Panel_Switch_On_png", 50, 26 },
        { "Overview_png", "Overview_Hover_png", 100, 40 },
        { "Topbar_Button_png", "Topbar_Button_Hover_png", 130, 55 },
        { "Topbar_Button_Wide_png", "Topbar_Button_Wide_Hover_png", 150, 55 },
        { "Topbar_Round_png", "Topbar_Round_Hover_png", 45, 45 },
    };
    // Looks up by name rather than through the table, so each string in pairs must match a
    // resource name exactly.
    auto named = [] (const char* name) {
        int size = 0;
        const auto* data = KalvoBinaryData::getNamedResource (name, size);
        return juce::ImageCache::getFromMemory (data, size);
    };
    for (auto& pair : pairs)
    {
        SCOPED_TRACE (pair.off);
        const auto off = asShown (named (pair.off), pair.width / 2, pair.height / 2);
        const auto on = asShown (named (pair.on), pair.width / 2, pair.height / 2);
        // Both images are RGB, so alpha reads alike in both and only colour counts; the second
        // call prints the value when the check fails.
        EXPECT_GT (meanDifference (off, on), 6.0) << meanDifference (off, on);
    }

    // Clip light at 26 x 26 and half of it: the lens colours of off, held and
    // clipping lie far apart.
    const auto lights = named ("Indicator_light_png");
    for (int size : { 26, 13 })
    {
        std::vector<juce::Colour> lens;
        for (int frame = 0; frame < 3; ++frame)
            lens.push_back (meanColour (asShown (frameOf (lights, 3, frame), size, size)
                                            .getClippedImage (juce::Rectangle<int> (size, size).reduced (size / 3))));
        // Checks the three pairs (0,1), (0,2) and (1,2) at each size.
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                EXPECT_GT (colourDistance (lens[(size_t) a], lens[(size_t) b]), 80.0)
                    << "light frames " << a << " and " << b << " at " << size << ": "
                    << lens[(size_t) a].toDisplayString (false) << " and " << lens[(size_t) b].toDisplayString (false);
    }
}
} // namespace
} // namespace embedded_images_test
