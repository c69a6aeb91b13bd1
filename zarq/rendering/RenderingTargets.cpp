/*
 * Keeps a window context's top-level renderers in drawing order under one lock, which each frame's
 * Walk also holds, so adding, removing and reordering wait for any frame in progress. Removing a
 * target hands it to release(), which clears its master and queues its closing call for the render
 * thread. rejoin() later tells it of the context again, but only if that closing call actually
 * ran.
 */
#include "zarq/rendering/RenderingTargets.h"

#include "zarq/rendering/OpenGLSubRenderer.h"
#include "zarq/rendering/Vectors.h"
#include "zarq/rendering/WindowOpenGLContext.h"

#include <algorithm>

namespace zarq
{
RenderingTargets::RenderingTargets (WindowOpenGLContext& ownerToUse)
    : owner (ownerToUse)
{
}

void RenderingTargets::add (OpenGLSubRenderer* target)
{
    if (target == nullptr)
        return;

    const juce::ScopedLock sl (lock);

    // A target already in the list keeps its place, but it is still pointed at this owner.
    if (std::find (targets.begin(), targets.end(), target) == targets.end())
        targets.push_back (target);

    target->targetOf = &owner;
}

void RenderingTargets::remove (OpenGLSubRenderer* target)
{
    if (target == nullptr)
        return;

    {
        // Waits for a frame that is walking the targets; no later frame sees it.
        const juce::ScopedLock sl (lock);
        targets.erase (std::remove (targets.begin(), targets.end(), target), targets.end());

        // The link is cleared only while it still points here, so a target that has since become
        // another context's target keeps that link.
        if (target->targetOf == &owner)
            target->targetOf = nullptr;
    }

    release (target);
}

void RenderingTargets::removeAll()
{
    for (;;)
    {
        OpenGLSubRenderer* last = nullptr;

        {
            const juce::ScopedLock sl (lock);

            if (targets.empty())
                return;

            // The lock is let go before remove(), which takes it again and goes on to release().
            // The loop rereads the list on every pass, so it ends once the list is empty.
            last = targets.back();
        }

        remove (last);
    }
}

void RenderingTargets::moveToEnd (OpenGLSubRenderer* target)
{
    const juce::ScopedLock sl (lock);
    Vectors::moveToEnd (targets, target);
    owner.requestFullRedraw();
}

std::vector<OpenGLSubRenderer*> RenderingTargets::copy() const
{
    const juce::ScopedLock sl (lock);
    return targets;
}

void RenderingTargets::forEach (const std::function<void (OpenGLSubRenderer&)>& fn) const
{
    for (auto* target : Walk (*this))
        fn (*target);
}

void RenderingTargets::release (OpenGLSubRenderer* renderer)
{
    if (renderer == nullptr)
        return;

    // What it drew stays in the kept picture until all is drawn again.
    owner.requestFullRedraw();

    juce::WeakReference<OpenGLSubRenderer> weakRenderer (renderer);
    // The join count taken now lets the queued closing call see whether the renderer joined again
    // before it ran. For example, a count of 3 here and 4 when the call runs means the closing is
    // skipped.
    const auto joinsSoFar = renderer->joinCount.load();

    const auto close = [weakRenderer, joinsSoFar] {
        // A renderer that joined again meanwhile keeps what it holds.
        if (auto* stillThere = weakRenderer.get(); stillThere != nullptr && stillThere->joinCount.load() == joinsSoFar)
        {
            stillThere->openGLContextClosing();
            // Marks the closing as done, so that rejoin() knows to call newOpenGLContextCreated()
            // on it again.
            stillThere->resourcesReleased = true;
        }
    };

    // Without a native context the closing call runs at once on the calling thread.
    if (owner.openGLContext.getRawContext() != nullptr)
        owner.executeOnGLThread ([close] (juce::OpenGLContext&) { close(); });
    else
        close();

    // No frame draws it any more: its master goes here, on the message thread.
    renderer->clearMasterRenderer();
}

void RenderingTargets::rejoin (OpenGLSubRenderer* renderer)
{
    if (renderer == nullptr || owner.openGLContext.getRawContext() == nullptr)
        return;

    juce::WeakReference<OpenGLSubRenderer> weakRenderer (renderer);

    owner.executeOnGLThread ([weakRenderer] (juce::OpenGLContext&) {
        // exchange(false) makes the reopening happen once per release: a second queued rejoin
        // finds the flag already cleared and does nothing.
        if (auto* stillThere = weakRenderer.get(); stillThere != nullptr && stillThere->resourcesReleased.exchange (false))
            stillThere->newOpenGLContextCreated();
    });
}
} // namespace zarq
