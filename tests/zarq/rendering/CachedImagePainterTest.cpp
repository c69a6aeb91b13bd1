/*
 * Tests the painter that redraws an owner's content into a cached image through a paint function.
 * In software mode the image takes the owner's size and ignores the target bounds and scale. In
 * OpenGL mode, which exists only on a context's render thread, the image is kept at component
 * resolution and drawing is limited to the context clip. Every redraw starts from a clear image,
 * and resetOpenGLImage turns an OpenGL image back into a clear native one of the same size.
 */
#include "zarq/rendering/CachedImagePainter.h"
#include "support/OpenGLEditorFixture.h"

#include <gtest/gtest.h>

namespace cached_image_painter_test
{
namespace
{
/** Records the areas it is asked to fill, and fills them white. */
struct RecordingPaint
{
    // Fills the area white so the tests can tell painted pixels from cleared ones.
    void operator() (juce::Graphics& g, juce::Rectangle<int> area) const
    {
        areas->push_back (area);
        g.fillAll (juce::Colours::white);
    }

    // Held through a shared pointer so every copy of the functor appends to the same vector the
    // test reads.
    std::shared_ptr<std::vector<juce::Rectangle<int>>> areas = std::make_shared<std::vector<juce::Rectangle<int>>>();
};

bool isTransparent (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha() == 0;
}

TEST (CachedImagePainter, APainterNeverResizedDrawsIntoItsTwentyPixelImage)
{
    juce::Component owner;
    RecordingPaint paint;
    zarq::CachedImagePainter painter (&owner, paint);

    // A painter that was never resized still has a 20 by 20 image, and one redraw paints all of it
    // once.
    const auto image = painter.redrawImage (false, {}, {}, 1.0f);

    ASSERT_EQ (paint.areas->size(), 1u);
    EXPECT_EQ (paint.areas->front(), juce::Rectangle<int> (20, 20));
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (20, 20));
    EXPECT_EQ (image.getPixelAt (19, 19), juce::Colours::white);
}

TEST (CachedImagePainter, EveryRedrawStartsFromAClearImage)
{
    juce::Component owner;
    bool fill = true;
    zarq::CachedImagePainter painter (&owner, [&] (juce::Graphics& g, juce::Rectangle<int>) { if (fill) g.fillAll (juce::Colours::red); });

    painter.redrawImage (false, {}, {}, 1.0f);
    fill = false;
    // The second redraw paints nothing, so a transparent pixel shows the red from the first redraw
    // was cleared.
    const auto image = painter.redrawImage (false, {}, {}, 1.0f);

    EXPECT_TRUE (isTransparent (image, 10, 10));
}

TEST (CachedImagePainter, WithoutAnImageThePaintFunctionGetsAnEmptyArea)
{
    juce::Component owner;
    RecordingPaint paint;
    zarq::CachedImagePainter painter (&owner, paint);

    // A software image takes the owner's size, which is nothing yet.
    painter.checkForNewBounds ({ 0, 0, 40, 30 }, 1.0f);
    ASSERT_TRUE (painter.image.isNull());

    // Redrawing with a null image still calls the paint function once, with an empty area, and
    // returns a null image.
    EXPECT_TRUE (painter.redrawImage (false, {}, {}, 1.0f).isNull());
    ASSERT_EQ (paint.areas->size(), 1u);
    EXPECT_TRUE (paint.areas->front().isEmpty());
}

TEST (CachedImagePainter, SoftwareImagesTakeTheOwnersSize)
{
    juce::Component owner;
    owner.setSize (64, 48);
    zarq::CachedImagePainter painter (&owner, RecordingPaint());

    // In software mode the empty target bounds and the scale are ignored: the image is the owner's
    // 64 by 48.
    painter.checkForNewBounds ({ 0, 0, 0, 5 }, 2.0f);

    EXPECT_EQ (painter.image.getBounds(), juce::Rectangle<int> (64, 48));
}

TEST (CachedImagePainter, AnEmptyPaintFunctionIsAnError)
{
    juce::Component owner;
    zarq::CachedImagePainter painter (&owner, zarq::CachedImagePainter::PaintFunction());

    // An empty std::function throws std::bad_function_call when called, and redrawImage lets it
    // through.
    EXPECT_THROW (painter.redrawImage (false, {}, {}, 1.0f), std::bad_function_call);
}

//==============================================================================
// OpenGL images exist only on the render thread of a context.
class CachedImagePainterOpenGL : public testsupport::OpenGLEditorFixture
{
protected:
    void SetUp() override
    {
        OpenGLEditorFixture::SetUp();

        // No editor is opened when the fixture skipped the test.
        if (! IsSkipped())
            openEditor ({ { juce::Colours::red, juce::Colours::red, { 0, 0, 10, 10 } } });
    }

    /** Runs work with a painter in OpenGL mode on the render thread. */
    void withOpenGLPainter (std::function<void (zarq::CachedImagePainter&, RecordingPaint&)> work)
    {
        ASSERT_TRUE (testsupport::runOnRenderThread (*editor, [&] (juce::OpenGLContext&) {
            RecordingPaint paint;
            // The painter's owner is the editor's swatch, and useOpenGL is set before any bounds
            // are checked.
            zarq::CachedImagePainter painter (editor->swatches[0].get(), paint);
            painter.useOpenGL = true;
            work (painter, paint);
        }));
    }
};

TEST_F (CachedImagePainterOpenGL, ImagesAreKeptAtComponentResolution)
{
    struct Case
    {
        juce::Rectangle<int> targetBounds;
        float scale;
        int width, height;
    };

    // 100.5 rounds to even; a missing width counts as 10 target pixels.
    const Case cases[] { { { 0, 0, 201, 100 }, 2.0f, 100, 50 },
                         { { 0, 0, 0, 100 }, 2.0f, 5, 50 },
                         { { 0, 0, 150, 75 }, 1.5f, 100, 50 },
                         { { 7, 9, 40, 30 }, 1.0f, 40, 30 } };

    withOpenGLPainter ([&] (zarq::CachedImagePainter& painter, RecordingPaint&) {
        for (const auto& c : cases)
        {
            painter.checkForNewBounds (c.targetBounds, c.scale);
            EXPECT_EQ (painter.image.getWidth(), c.width) << c.targetBounds.toString() << " at " << c.scale;
            EXPECT_EQ (painter.image.getHeight(), c.height) << c.targetBounds.toString() << " at " << c.scale;
            // In OpenGL mode the image is an OpenGL image.
            EXPECT_NE (dynamic_cast<juce::OpenGLImageType*> (painter.image.getPixelData()->createType().get()), nullptr);
        }
    });
}

TEST_F (CachedImagePainterOpenGL, DrawingStaysInsideTheContextClip)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> targetBounds, contextClip;
        float scale;
        juce::Rectangle<int> hidden, shown;
    };

    // Target rectangles have their origin at the bottom; image rows run from the top.
    const Case cases[] {
        { "10 target pixels left of the clip", { 90, 120, 60, 40 }, { 100, 100, 200, 200 }, 2.0f, { 0, 0, 5, 20 }, { 5, 0, 25, 20 } },
        { "past the clip's right edge", { 280, 120, 40, 40 }, { 100, 100, 200, 200 }, 1.0f, { 20, 0, 20, 40 }, { 0, 0, 20, 40 } },
        { "below the clip's lower edge", { 10, -20, 40, 40 }, { 0, 0, 100, 100 }, 1.0f, { 0, 20, 40, 20 }, { 0, 0, 40, 20 } },
        { "above the clip's upper edge", { 10, 80, 40, 40 }, { 0, 0, 100, 100 }, 2.0f, { 0, 0, 20, 10 }, { 0, 10, 20, 10 } },
    };

    withOpenGLPainter ([&] (zarq::CachedImagePainter& painter, RecordingPaint&) {
        for (const auto& c : cases)
        {
            const auto image = painter.redrawImage (true, c.targetBounds, c.contextClip, c.scale);
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

            // Only the first and last pixel of each rectangle are checked.
            for (const auto& corner : { c.hidden.getTopLeft(), c.hidden.getBottomRight() - juce::Point<int> (1, 1) })
                EXPECT_EQ (pixels.getPixelColour (corner.x, corner.y).getAlpha(), 0) << c.name << " at " << corner.toString();

            for (const auto& corner : { c.shown.getTopLeft(), c.shown.getBottomRight() - juce::Point<int> (1, 1) })
                EXPECT_EQ (pixels.getPixelColour (corner.x, corner.y), juce::Colours::white) << c.name << " at " << corner.toString();
        }
    });
}

TEST_F (CachedImagePainterOpenGL, ResettingTurnsTheOpenGLImageIntoAClearNativeImageOfTheSameSize)
{
    withOpenGLPainter ([&] (zarq::CachedImagePainter& painter, RecordingPaint&) {
        // Drawn at scale 1, the 80 by 30 target gives an 80 by 30 image.
        painter.redrawImage (true, { 0, 0, 80, 30 }, {}, 1.0f);
        ASSERT_EQ (painter.image.getBounds(), juce::Rectangle<int> (80, 30));

        painter.resetOpenGLImage();

        // After the reset the size is kept, the image is no longer an OpenGL image and it is
        // transparent.
        EXPECT_EQ (painter.image.getBounds(), juce::Rectangle<int> (80, 30));
        EXPECT_EQ (dynamic_cast<juce::OpenGLImageType*> (painter.image.getPixelData()->createType().get()), nullptr);
        EXPECT_TRUE (isTransparent (painter.image, 40, 15));
    });
}
} // namespace
} // namespace cached_image_painter_test
