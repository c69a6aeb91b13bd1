#pragma once

#include <functional>

namespace zarq
{
class OpenGLSubRenderer;
class RenderingTargets;

/** Preparation: the costly work a node does before it is drawn (redrawing
    its picture, uploading it a slice at a time: see
    OpenGLSubRenderer::prepareOpenGL()), done for the whole tree ahead of a
    frame's drawing and within a budget per frame. Every frame holds the
    message thread throughout (FrameLock.h), and one in which the framework
    paints its components holds it for that painting too: opening an editor
    prepares every picture at once, which in software OpenGL took seconds.
    What the budget leaves waits for the next frames, and the kept picture
    changes only once all is ready.

    Render thread, in frames. */
class PicturePreparation
{
public:
    /** How long a frame may spend preparing pictures before it leaves the
        rest to the next frames. */
    static constexpr double budgetMs = 30.0;

    /** The same in a frame in which the framework paints its components. */
    static constexpr double budgetBesideFrameworkMs = 10.0;

    /** How many times one node is prepared in a row at most in a frame. */
    static constexpr int maxSteps = 64;

    /** What the frame has done besides and how it may go on. */
    struct Frame
    {
        double startMs = 0.0;
        bool frameworkPaints = false; // the framework paints its components in this frame
        bool didSetUp = false; // the frame made the kept picture or told the targets of a new context
        std::function<bool()> mayGoOn; // false once the frame must stop
    };

    /** Prepares the visible nodes of the tree that want it, in drawing
        order, until the frame's budget is spent; false when some are left
        for a later frame. */
    bool prepare (const RenderingTargets& targets, const Frame& frame);

private:
    struct Walk
    {
        double deadlineMs = 0.0;
        bool mustPrepareOne = true; // even past the deadline
        bool preparedAny = false;
    };

    static bool prepareNode (OpenGLSubRenderer& node, Walk& walk);

    bool lastFramePreparedNothing = false;
};
} // namespace zarq
