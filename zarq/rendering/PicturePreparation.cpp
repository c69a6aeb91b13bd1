#include "zarq/rendering/PicturePreparation.h"

#include "zarq/rendering/OpenGLSubRenderer.h"
#include "zarq/rendering/RenderingTargets.h"

#include <juce_core/juce_core.h>

namespace zarq
{
bool PicturePreparation::prepare (const RenderingTargets& targets, const Frame& frame)
{
    // The framework painting its components in the same frame costs as much
    // again (all of them when an editor opens), and so do making the kept
    // picture and telling the targets of a new context: such a frame may
    // leave every picture for later, but not two frames in a row, so that
    // the work always moves on.
    Walk walk;
    walk.mustPrepareOne = ! (frame.didSetUp || (frame.frameworkPaints && ! lastFramePreparedNothing));
    walk.deadlineMs = frame.startMs + (frame.frameworkPaints ? budgetBesideFrameworkMs : budgetMs);

    auto complete = true;

    for (auto* target : RenderingTargets::Walk (targets))
    {
        if (! frame.mayGoOn())
            break;

        if ((target->parent == nullptr || target->parent->isOpenGLVisibleWithAncestors()) && ! prepareNode (*target, walk))
        {
            complete = false;
            break;
        }
    }

    lastFramePreparedNothing = ! complete && ! walk.preparedAny;
    return complete;
}

bool PicturePreparation::prepareNode (OpenGLSubRenderer& node, Walk& walk)
{
    if (! node.openGLVisible.load())
        return true;

    // A node may prepare in steps (an upload a slice at a time): as many as
    // the budget allows.
    for (int step = 0; step < maxSteps && ! node.renderBlocked.load() && node.wantsPreparation(); ++step)
    {
        if ((walk.preparedAny || ! walk.mustPrepareOne) && juce::Time::getMillisecondCounterHiRes() >= walk.deadlineMs)
            return false;

        node.prepareOpenGL();
        walk.preparedAny = true;
    }

    // A busy child list is left to the drawing, which prepares what it draws.
    const juce::SpinLock::ScopedTryLockType sl (node.childrenLock);

    if (! sl.isLocked())
        return true;

    for (auto* child : node.children)
        if (! prepareNode (*child, walk))
            return false;

    return true;
}
} // namespace zarq
