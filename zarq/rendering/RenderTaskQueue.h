#pragma once

#include "zarq/rendering/FrameRequests.h"

#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <utility>
#include <vector>

namespace zarq
{
/** Work for the render thread, run at the start of the next frame in the
    order it was queued: freeing what a removed renderer held in the
    context, telling a renderer that joins again of the context.

    Any thread queues (and asks for a frame); the render thread runs the
    queue, holding it meanwhile, so that a task queued from another thread
    waits for the run and comes in the next frame. The owner drops what is
    left when the context closes, while it is still current. */
class RenderTaskQueue
{
public:
    using Task = std::function<void (juce::OpenGLContext&)>;

    ~RenderTaskQueue() { clear(); }

    /** Queues work for the start of the next frame and asks for that frame.
        Any thread. */
    void add (Task&& task)
    {
        {
            const juce::ScopedLock sl (lock);
            tasks.push_back (std::move (task));
        }

        FrameRequests::request();
    }

    /** Runs the queued tasks in order, each only while mayRun() holds; once
        it fails the rest are dropped and false is returned. Render thread. */
    template <typename MayRun>
    bool run (juce::OpenGLContext& context, MayRun&& mayRun)
    {
        const juce::ScopedLock sl (lock);

        for (auto& task : tasks)
        {
            if (! mayRun())
            {
                tasks.clear();
                return false;
            }

            task (context);
        }

        tasks.clear();
        return true;
    }

    /** Drops the queued tasks unrun. */
    void clear()
    {
        const juce::ScopedLock sl (lock);
        tasks.clear();
    }

private:
    std::vector<Task> tasks;
    juce::CriticalSection lock;
};
} // namespace zarq
