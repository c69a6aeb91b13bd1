/*
 * Manages one node of the renderer tree: its link to a master and window context, its child list
 * and its texture. setMasterRenderer() and clearMasterRenderer() push a master down the tree,
 * removeChildOpenGLSubRenderer() and leaveRendererTree() take nodes out, and
 * renderOpenGLChildren() walks the children on the render thread. The child list is shared between
 * threads under childrenLock: changes take the lock outright, while drawing only tries it and
 * skips the children for that frame when it is busy. The texture follows the context's creation
 * and closing calls.
 */
#include "zarq/rendering/OpenGLSubRenderer.h"

#include "zarq/rendering/CachedImageComponentBase.h"
#include "zarq/rendering/OpenGLMasterRenderer.h"
#include "zarq/rendering/WindowOpenGLContext.h"

#include <algorithm>

namespace zarq
{
OpenGLSubRenderer::OpenGLSubRenderer() = default;

// leaveRendererTree() does its work once, so this call does nothing when a derived destructor has
// already made it.
OpenGLSubRenderer::~OpenGLSubRenderer()
{
    leaveRendererTree();
    masterReference.clear();
    texture.reset();
}

void OpenGLSubRenderer::newOpenGLContextCreated()
{
    // A new context replaces whatever an earlier release freed.
    resourcesReleased = false;

    if (texture != nullptr)
        texture->release();

    texture = std::make_unique<juce::OpenGLTexture>();

    const juce::SpinLock::ScopedLockType sl (childrenLock);

    for (auto* child : children)
        child->newOpenGLContextCreated();
}

void OpenGLSubRenderer::openGLContextClosing()
{
    if (texture != nullptr)
    {
        texture->release();
        texture.reset();
    }

    const juce::SpinLock::ScopedLockType sl (childrenLock);

    for (auto* child : children)
        child->openGLContextClosing();
}

juce::Component* OpenGLSubRenderer::getRendererComponent()
{
    // Null when the concrete object is not also a Component.
    return dynamic_cast<juce::Component*> (this);
}

void OpenGLSubRenderer::setMasterRenderer (OpenGLMasterRenderer* newMaster, bool registerAsTarget)
{
    // Counted before the master is set: a release queued before this join
    // that has not yet run is dropped.
    if (newMaster != nullptr)
        ++joinCount;

    // context follows master: both are null together, or context is the master's window context.
    master = newMaster;
    context = newMaster != nullptr ? &newMaster->context : nullptr;

    if (context != nullptr)
        context->rejoinRenderer (this);

    if (registerAsTarget && context != nullptr)
        context->addRenderingTarget (this);

    {
        const juce::SpinLock::ScopedLockType sl (childrenLock);

        // Children that are cached image components are not passed the master here; the others get
        // it without being registered as targets.
        for (auto* child : children)
            if (dynamic_cast<CachedImageComponentBase*> (child) == nullptr)
                child->setMasterRenderer (newMaster, false);
    }

    masterRendererSet();
}

void OpenGLSubRenderer::clearMasterRenderer()
{
    // Unlike setMasterRenderer(), this reaches every child, cached components included; targetOf
    // is left as it is so that the node can still leave its target list.
    master = nullptr;
    context = nullptr;
    masterRendererRemoved();

    const juce::SpinLock::ScopedLockType sl (childrenLock);

    for (auto* child : children)
        child->clearMasterRenderer();
}

void OpenGLSubRenderer::addChildOpenGLSubRenderer (OpenGLSubRenderer* child)
{
    // Null and self are ignored; adding a child twice only sets its parent links again, with no
    // duplicate entry.
    if (child == nullptr || child == this)
        return;

    const juce::SpinLock::ScopedLockType sl (childrenLock);

    child->parentClipper = this;
    child->parent = this;

    if (std::find (children.begin(), children.end(), child) == children.end())
        children.push_back (child);
}

bool OpenGLSubRenderer::removeChildOpenGLSubRenderer (OpenGLSubRenderer* child)
{
    if (child == nullptr)
        return false;

    {
        // Waits for a frame that is drawing the children.
        const juce::SpinLock::ScopedLockType sl (childrenLock);
        const auto found = std::find (children.begin(), children.end(), child);

        if (found == children.end())
            return false;

        children.erase (found);
        child->parentClipper = nullptr;
        child->parent = nullptr;
    }

    // Done outside the lock: a rendering target leaves its context's list; otherwise its resources
    // are released through its context.
    if (auto* windowContext = child->targetOf)
        windowContext->removeRenderingTarget (child);
    else if (auto* rendererContext = child->context)
        rendererContext->releaseRenderer (child);

    return true;
}

void OpenGLSubRenderer::renderOpenGLChildren()
{
    // Only a try-lock: when another thread holds the list, this frame draws none of the children
    // rather than block the render thread.
    const juce::SpinLock::ScopedTryLockType sl (childrenLock);

    if (! sl.isLocked())
        return;

    for (auto* child : children)
    {
        // A hidden child skips its whole subtree; a blocked child is not drawn but its children
        // still are.
        if (! child->openGLVisible.load())
            continue;

        if (! child->renderBlocked.load())
        {
            child->renderOpenGL();

            // A child may set its own viewport, so the saved one is restored before the next child
            // or the grandchildren draw.
            if (context != nullptr)
                context->restoreSavedViewport();
        }

        child->renderOpenGLChildren();
    }
}

bool OpenGLSubRenderer::isOpenGLVisibleWithAncestors() const
{
    // Stops at the first hidden node; a node without a parent depends only on its own flag.
    for (auto* node = this; node != nullptr; node = node->parent)
        if (! node->openGLVisible.load())
            return false;

    return true;
}

void OpenGLSubRenderer::leaveRendererTree()
{
    // std::exchange sets the flag and returns the old value, so only the first call goes on.
    if (std::exchange (leftRendererTree, true))
        return;

    // A closing call queued for the render thread must find nothing to call.
    masterReference.clear();

    // Kept for the texture, which goes only once no frame can draw with it.
    auto* windowContext = context;
    // Read now, since clearMasterRenderer() below nulls master.
    const auto hadMaster = master != nullptr;

    // Both wait for a frame that is drawing this node: one walking the
    // targets, or one drawing its parent's children.
    if (auto* targetContext = targetOf != nullptr ? targetOf : context)
        targetContext->removeRenderingTarget (this);

    clearMasterRenderer();

    if (parent != nullptr)
    {
        const juce::SpinLock::ScopedLockType sl (parent->childrenLock);
        auto& siblings = parent->children;
        // Erase-remove drops every entry of this node from the parent's list.
        siblings.erase (std::remove (siblings.begin(), siblings.end(), this), siblings.end());
        parentClipper = nullptr;
        parent = nullptr;
    }

    {
        const juce::SpinLock::ScopedLockType sl (childrenLock);

        // The orphaned children keep their own master and context; only their parent links are
        // cut.
        for (auto* child : children)
        {
            child->parentClipper = nullptr;
            child->parent = nullptr;
        }

        children.clear();
    }

    // The GL release is queued only while a context and master were present.
    if (windowContext != nullptr && texture != nullptr && hadMaster)
    {
        // The texture belongs to the render thread's context: release it there.
        std::shared_ptr<juce::OpenGLTexture> oldTexture (texture.release());
        // A shared_ptr keeps the captured lambda copyable and the texture alive until that
        // GL-thread task runs.
        windowContext->executeOnGLThread ([oldTexture] (juce::OpenGLContext&) { oldTexture->release(); });
    }
}
} // namespace zarq
