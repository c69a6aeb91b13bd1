#pragma once

#include "zarq/editor/Editor.h"
#include "zarq/rendering/CachedImage.h"

#include "support/MessageLoop.h"
#include "support/OpenGLProbe.h"
#include "support/ParameterHost.h"
#include "support/ScreenCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace widgettests
{
/** A strip of frames, each one flat colour, stacked from top to bottom. */
inline juce::Image makeStrip (int frameWidth, int frameHeight, const std::vector<juce::Colour>& colours)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * (int) colours.size(), true);
    juce::Graphics g (strip);

    for (size_t i = 0; i < colours.size(); ++i)
    {
        g.setColour (colours[i]);
        g.fillRect (0, (int) i * frameHeight, frameWidth, frameHeight);
    }

    return strip;
}

inline juce::Image makeFlatImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** An editor that builds its widgets through a function (inside `content`,
    before the OpenGL context is attached, as the product editor does) and
    lays them out through another. Like the product, it lies on an opaque
    background drawn first in every frame. */
class WidgetEditor : public zarq::Editor
{
public:
    WidgetEditor (juce::AudioProcessor& processorToEdit,
                  juce::Point<int> designSize,
                  std::function<void (WidgetEditor&)> build,
                  std::function<void()> layOut)
        : zarq::Editor (processorToEdit),
          layOutWidgets (std::move (layOut))
    {
        background.setImage (makeFlatImage (designSize.x, designSize.y, juce::Colours::black));
        background.setOpaque (true);
        background.addCachedAndMakeVisible (&content, this, true);
        background.setBounds (0, 0, designSize.x, designSize.y);

        build (*this);
        attachOpenGLContext();
        resizeMasterRenderer (designSize.x, designSize.y, true);
        setScaleFactorAsyncInternal (1.0f);
        finishConstruction();
    }

    ~WidgetEditor() override
    {
        shutDownEditor();
    }

    void editorResized() override
    {
        if (layOutWidgets != nullptr)
            layOutWidgets();
    }

    std::function<void()> layOutWidgets;
    zarq::CachedImage background;
};

/** Widgets in an editor on the screen with its OpenGL context; skipped
    without a display. Every test ends by checking that no drawing left an
    OpenGL error. */
class OnScreenWidgets : public ::testing::Test
{
protected:
    static constexpr int screenX = 80;
    static constexpr int screenY = 80;

    void SetUp() override
    {
        KALVO_SKIP_WITHOUT_DISPLAY();
    }

    void TearDown() override
    {
        testsupport::closeCheckingOpenGLErrors (probe, editor);
    }

    /** Opens the editor and waits until ready() holds (the widgets draw
        through OpenGL), the black pane has gone and a frame has been drawn. */
    void openEditor (std::function<void (WidgetEditor&)> build,
                     std::function<void()> layOut,
                     std::function<bool()> ready,
                     juce::Point<int> designSize = { 300, 200 })
    {
        editor = std::make_unique<WidgetEditor> (processor, designSize, std::move (build), std::move (layOut));
        probe = std::make_unique<testsupport::OpenGLProbe> (*editor);
        testsupport::showOnDesktop (*editor, { screenX, screenY });

        // The black pane that covers the editor while it is laid out goes a
        // moment after the last resize; until then it takes the mouse.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ready() && ! editor->context.resizing.load() && ! editor->blackPane->isVisible(); },
                                                       10000));
        ASSERT_TRUE (probe->waitForFrames (2));
    }

    /** Lets a few frames draw what changed, then captures the editor's area
        at design coordinates. */
    juce::Image captureAfterFrames (juce::Rectangle<int> area)
    {
        probe->waitForFrames (3);
        testsupport::runMessageLoopFor (60);
        probe->waitForFrames (2);
        return testsupport::captureScreenArea (area + juce::Point<int> (screenX, screenY));
    }

    /** The colour at the centre of a design-coordinate area of the editor. */
    juce::Colour colourAtCentre (juce::Rectangle<int> area)
    {
        const auto shot = captureAfterFrames (area);

        if (! shot.isValid())
            return juce::Colours::transparentBlack;

        return shot.getPixelAt (area.getWidth() / 2, area.getHeight() / 2);
    }

    testsupport::ParameterHost processor;
    std::unique_ptr<WidgetEditor> editor;
    std::unique_ptr<testsupport::OpenGLProbe> probe;
};
} // namespace widgettests
