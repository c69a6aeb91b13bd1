#pragma once

#include "MessageLoop.h"
#include "zarq/rendering/FrameRequests.h"
#include "zarq/rendering/OpenGLMasterRenderer.h"
#include "zarq/rendering/OpenGLSubRenderer.h"

#include <gtest/gtest.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <memory>

namespace testsupport
{
/** A rendering target registered after all others: it counts the contexts
    it is told about, the frames that reach it and the OpenGL errors that the
    drawing before it in the frame left behind. */
class OpenGLProbe : public zarq::OpenGLSubRenderer
{
public:
    explicit OpenGLProbe (zarq::OpenGLMasterRenderer& masterRenderer)
    {
        setMasterRenderer (&masterRenderer, true);
    }

    ~OpenGLProbe() override
    {
        leaveRendererTree();
    }

    void renderOpenGL() override
    {
        for (auto error = juce::gl::glGetError(); error != juce::gl::GL_NO_ERROR; error = juce::gl::glGetError())
        {
            ++errors;
            lastError = (int) error;
        }

        ++frames;
    }

    void newOpenGLContextCreated() override
    {
        ++contexts;
        OpenGLSubRenderer::newOpenGLContextCreated();
    }

    /** Asks for frames and pumps the message loop until count more frames
        have been drawn (an editor renders only when something asks). */
    bool waitForFrames (int count, int timeoutMs = 10000)
    {
        const auto target = frames.load() + count;
        return runMessageLoopUntil ([&] {
            zarq::FrameRequests::request();
            return frames.load() >= target;
        },
                                    timeoutMs);
    }

    std::atomic<int> frames { 0 };
    std::atomic<int> contexts { 0 };
    std::atomic<int> errors { 0 };
    std::atomic<int> lastError { 0 };
};

/** Runs work on the render thread of master's context at the start of a
    frame and pumps the message loop until it has run. */
inline bool runOnRenderThread (zarq::OpenGLMasterRenderer& master,
                               std::function<void (juce::OpenGLContext&)> work,
                               int timeoutMs = 10000)
{
    auto done = std::make_shared<std::atomic<bool>> (false);

    master.context.executeOnGLThread ([work = std::move (work), done] (juce::OpenGLContext& context) {
        work (context);
        *done = true;
    });

    return runMessageLoopUntil ([&] { return done->load(); }, timeoutMs);
}

/** Ends an on-screen test: no drawing may have left an OpenGL error, and the
    probe leaves the renderer tree before the editor it watches goes. */
template <typename Editor>
void closeCheckingOpenGLErrors (std::unique_ptr<OpenGLProbe>& probe, std::unique_ptr<Editor>& editor)
{
    if (probe != nullptr)
    {
        EXPECT_EQ (probe->errors.load(), 0) << "last OpenGL error " << probe->lastError.load();
    }

    probe.reset();
    editor.reset();
}

/** Puts a component on the desktop as a borderless window at a screen position. */
inline void showOnDesktop (juce::Component& component, juce::Point<int> topLeft)
{
    component.setTopLeftPosition (topLeft);
    component.addToDesktop (0);
    component.setVisible (true);
}
} // namespace testsupport
