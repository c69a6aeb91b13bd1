#pragma once

#include "MessageLoop.h"
#include "OpenGLProbe.h"
#include "ScreenCapture.h"
#include "SurfacePaths.h"
#include "SwatchEditor.h"
#include "TestAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace testsupport
{
/** A swatch editor on the screen with its OpenGL context attached and a probe
    that finds OpenGL errors; skipped without a display. Every test ends by
    checking that no drawing left an OpenGL error. */
class OpenGLEditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KALVO_SKIP_WITHOUT_DISPLAY();
    }

    void TearDown() override
    {
        closeCheckingOpenGLErrors (probe, editor);
    }

    /** Opens the editor and waits until its swatches draw through OpenGL and
        its first resize has ended. */
    void openEditor (const std::vector<SwatchPlacement>& placements,
                     float zoom = 1.0f,
                     juce::Point<int> designSize = { 400, 300 })
    {
        editor = std::make_unique<SwatchEditor> (processor, designSize, placements, true, zoom);
        probe = std::make_unique<OpenGLProbe> (*editor);
        showOnDesktop (*editor, { 80, 80 });

        ASSERT_TRUE (runMessageLoopUntil ([&] {
            return editor->allSwatchesUseOpenGL() && editor->scaleFactor == zoom
                   && ! editor->context.resizing.load();
        },
                                          10000));
        ASSERT_TRUE (probe->waitForFrames (1));
    }

    /** Opens the editor (from now on, until the test ends) on a surface path. */
    void useSurfacePath (SurfacePath path) { surfacePath.emplace (path); }

    std::optional<SurfacePathForTest> surfacePath;
    TestAudioProcessor processor;
    std::unique_ptr<SwatchEditor> editor;
    std::unique_ptr<OpenGLProbe> probe;
};
} // namespace testsupport
