/*
 * Paints the logo into a cleared image and finds the bounding boxes of pixels that the colour
 * predicates pick, to check where the picture and the version text land. NormalLayoutLogo sets the
 * logo up in the same order as the editor's normal layout. Other tests change the size, the image
 * or the text and check how the picture is rescaled and how the text is fitted.
 */
#include "zarq/widgets/LogoComponent.h"

#include <gtest/gtest.h>

namespace logo_component_test
{
namespace
{
const juce::Colour logoColour (0xff3080f0);

/** The bounding box of the pixels the predicate picks. */
template <typename Predicate>
juce::Rectangle<int> boxOf (const juce::Image& image, Predicate&& picks)
{
    // An empty rectangle at the origin is returned when no pixel is picked.
    juce::Rectangle<int> box;
    bool any = false;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (picks (image.getPixelAt (x, y)))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                // The first picked pixel seeds the box and later ones widen it by union: pixels
                // (2,3) and (5,1) give (2,1,4,3).
                box = any ? box.getUnion (pixel) : pixel;
                any = true;
            }

    return box;
}

juce::Image paintLogo (zarq::LogoComponent& logo)
{
    // The image is cleared to transparent, so unpainted pixels fail both isLogo and isText.
    juce::Image target (juce::Image::ARGB, logo.getWidth(), logo.getHeight(), true);
    juce::Graphics g (target);
    // Only the logo's own paint runs; no children are drawn.
    logo.paint (g);
    return target;
}

bool isLogo (juce::Colour c) { return c.getBlue() > 200 && c.getRed() < 100; }
// Picks fairly opaque light pixels whose red is not far below their blue. Callers also exclude
// isLogo pixels, so edge pixels of the picture do not count as text.
bool isText (juce::Colour c) { return c.getAlpha() > 100 && c.getRed() > 100 && c.getGreen() > 100 && c.getBlue() > 100 && c.getRed() > c.getBlue() - 40; }

/** The logo as the editor's normal layout sets it: bounds first, then the
    image geometry and the text settings. */
struct NormalLayoutLogo
{
    NormalLayoutLogo()
    {
        logo.image = juce::Image (juce::Image::ARGB, 243, 51, true);
        logo.image.clear (logo.image.getBounds(), logoColour);
        logo.setBounds (75, 0, 410, 70);
        logo.imageBounds = { 45, 10, 250, 45 };
        logo.fontHeight = 15.0f;
        logo.textOffsetY = 5;
    }

    zarq::LogoComponent logo { JucePlugin_VersionString };
};

TEST (LogoComponent, ShowsTheBuildsVersion)
{
    EXPECT_EQ (NormalLayoutLogo().logo.text, "2.0.9");
}

TEST (LogoComponent, ThePictureSitsAtItsBoundsAndTheVersionReadsUpwardsBesideIt)
{
    NormalLayoutLogo normal;
    const auto painted = paintLogo (normal.logo);

    // The 243x51 source ends up filling exactly the 250x45 imageBounds.
    EXPECT_EQ (boxOf (painted, isLogo), juce::Rectangle<int> (45, 10, 250, 45));

    const auto text = boxOf (painted, [] (juce::Colour c) { return isText (c) && ! isLogo (c); });
    // The expected 297 is two pixels right of the picture's right edge, 45 + 250 = 295.
    EXPECT_NEAR (text.getX(), 297, 1);
    EXPECT_NEAR (text.getY(), 15, 1);
    // Text that is taller than it is wide has been drawn rotated.
    EXPECT_GT (text.getHeight(), text.getWidth()) << "turned";
}

TEST (LogoComponent, EverySizeChangeRescalesAndASameSizeResizeKeepsTheImage)
{
    zarq::LogoComponent logo ("2.0.9");
    logo.setBounds (0, 0, 400, 70);
    logo.image = juce::Image (juce::Image::ARGB, 243, 51, true);
    logo.imageBounds = {};

    logo.setSize (410, 70);
    // With empty imageBounds a resize leaves the image at its source size.
    EXPECT_EQ (logo.image.getWidth(), 243) << "no geometry, no rescale";

    logo.imageBounds = { 45, 10, 250, 45 };
    logo.setSize (420, 70);
    // Once imageBounds is set, a size change rescales the image to that size.
    EXPECT_EQ (logo.image.getBounds(), juce::Rectangle<int> (250, 45));

    // Holds the pixel pointer to show that a same-size setBounds and an explicit resized() reuse
    // the image rather than rescaling it again.
    const auto* pixels = juce::Image::BitmapData (logo.image, juce::Image::BitmapData::readOnly).data;
    logo.setBounds (logo.getBounds());
    logo.resized();
    EXPECT_EQ (juce::Image::BitmapData (logo.image, juce::Image::BitmapData::readOnly).data, pixels);
}

TEST (LogoComponent, ALongTextIsSquashedToTheImagesHeight)
{
    NormalLayoutLogo normal;
    // With no picture, every pixel that isText picks comes from the text.
    normal.logo.image = {};
    normal.logo.text = "a version text much longer than the picture is high";

    const auto text = boxOf (paintLogo (normal.logo), isText);
    // The long text stays readable but fits within about the picture's 45-pixel height.
    EXPECT_GT (text.getHeight(), 20);
    EXPECT_LE (text.getHeight(), 46);
}

TEST (LogoComponent, AnEditorOpenedInTheOverviewLayoutShowsTheVersionToo)
{
    // The overview layout only moves the logo; it sets no image geometry.
    zarq::LogoComponent logo ("2.0.9");
    logo.image = juce::Image (juce::Image::ARGB, 243, 51, true);
    logo.image.clear (logo.image.getBounds(), logoColour);
    logo.setBounds (80, 0, 450, 70);

    const auto painted = paintLogo (logo);
    // With no geometry set, the picture still lands in the same rectangle as in the normal layout.
    EXPECT_EQ (boxOf (painted, isLogo), juce::Rectangle<int> (45, 10, 250, 45));

    const auto text = boxOf (painted, [] (juce::Colour c) { return isText (c) && ! isLogo (c); });
    EXPECT_NEAR (text.getX(), 297, 1);
    EXPECT_GT (text.getHeight(), 15);
}
} // namespace
} // namespace logo_component_test
