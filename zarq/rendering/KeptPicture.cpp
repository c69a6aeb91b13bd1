/*
 * Each frame, startFrame() gathers damage by walking every rendering target's tree with
 * collectDamage(), which also records each node's composed area and whether it changed. draw()
 * then binds the kept picture's frame buffer, or the surface's when there is none, and runs
 * composeArea() for each damaged rectangle under the scissor. composeArea() first walks the tree
 * only to look. When the same first and last changing nodes repeat for that exact area, it lays
 * the layer copies below and above them and draws only the changing range; otherwise it clears and
 * draws everything overlapping. A busy child list or a stopped frame sets fullRedrawRequested, so
 * the next frame draws the whole picture.
 */
#include "zarq/rendering/KeptPicture.h"

#include "zarq/rendering/FrameRequests.h"
#include "zarq/rendering/OpenGLSubRenderer.h"
#include "zarq/rendering/RenderingTargets.h"

#include <utility>

namespace zarq
{
using namespace juce::gl;

namespace
{
// True when the target has no parent, or when the parent and all its ancestors are visible on the
// OpenGL side. A target under a hidden parent collects an empty area and is not walked for
// drawing.
bool parentsVisible (const OpenGLSubRenderer& target)
{
    return target.parent == nullptr || target.parent->isOpenGLVisibleWithAncestors();
}
} // namespace

KeptPicture::KeptPicture (juce::OpenGLContext& contextToUse,
                          const RenderingTargets& targetsToDraw,
                          PictureOperations& picturesToUse,
                          std::function<bool()> frameMayGoOn)
    : context (contextToUse),
      targets (targetsToDraw),
      pictures (picturesToUse),
      mayGoOn (std::move (frameMayGoOn))
{
}

juce::RectangleList<int> KeptPicture::startFrame (juce::Rectangle<int> frameSurface, unsigned int frameSurfaceFrameBuffer, bool& madeNewPicture)
{
    surface = frameSurface;
    surfaceFrameBuffer = frameSurfaceFrameBuffer;
    // Taking the request clears it here, so a request raised while this frame draws (walkNode,
    // walkTargets) is seen by the next frame.
    redrawAll = fullRedrawRequested.exchange (false);
    madeNewPicture = false;

    // A change of size makes the picture anew; the deferred damage is dropped because the whole
    // surface is drawn anyway.
    if (picture.getWidth() != surface.getWidth() || picture.getHeight() != surface.getHeight())
    {
        // Black until its first frame is drawn whole (which may be left for
        // later frames while pictures are prepared).
        madeNewPicture = true;

        // When initialise fails the picture has no frame buffer, isKept() turns false, and frames
        // draw straight onto the surface.
        if (picture.initialise (context, surface.getWidth(), surface.getHeight()))
        {
            picture.makeCurrentRenderingTarget();
            PictureOperations::clearToBlack();
            // makeCurrentRenderingTarget left the picture's frame buffer bound, so the surface's
            // is bound again.
            glBindFramebuffer (GL_FRAMEBUFFER, surfaceFrameBuffer);
        }

        redrawAll = true;
        deferredDamage.clear();
    }

    juce::RectangleList<int> damage;

    // Every target is visited even after one reports a busy child list, so every reachable node
    // still records its area and its changed flag for this frame.
    for (auto* target : RenderingTargets::Walk (targets))
        if (! collectDamage (*target, parentsVisible (*target), damage))
            redrawAll = true;

    // Without a kept picture nothing survives between frames, so the whole surface counts as
    // damaged.
    if (redrawAll || ! isKept())
        damage = surface;

    // Deferred damage is added even when the damage is already the whole surface; clipping
    // afterwards keeps every area inside the surface.
    damage.add (deferredDamage);
    deferredDamage.clear();
    damage.clipTo (surface);
    damage.consolidate();

    // With more than 12 rectangles the bounding box is drawn instead. For example, 13 small meters
    // along a row become one rectangle spanning them, and composeArea runs once.
    if (damage.getNumRectangles() > maxRedrawnAreas)
        damage = damage.getBounds();

    // Every layer copy is dropped when a target's area changed, when the picture is drawn whole,
    // or when there is no kept picture. areasChanged is cleared for the next frame.
    layers.startFrame (damage, surface, std::exchange (areasChanged, false) || redrawAll || ! isKept());
    return damage;
}

bool KeptPicture::collectDamage (OpenGLSubRenderer& node, bool ancestorsVisible, juce::RectangleList<int>& damage)
{
    // A node that is hidden, or lies under a hidden ancestor, gets an empty area, so becoming
    // hidden damages its old area.
    const auto visible = ancestorsVisible && node.openGLVisible.load();
    // The content flag is cleared on every visit, whether the node is visible or not.
    const auto changed = node.contentChanged.exchange (false) || node.hasUndrawnChange();

    juce::Rectangle<int> area;

    // A node whose rendering is blocked also gets an empty area, as if it were hidden.
    if (visible && ! node.renderBlocked.load())
        area = node.getComposedArea().getIntersection (surface);

    // A node that moved, appeared or went leaves its old area and takes its
    // new one; one that changed in place takes its area.
    node.changedThisFrame = true;

    // Both the old and the new area are damaged. Moving from x 0..100 to x 50..150 damages 0..150,
    // and areasChanged drops every layer copy.
    if (area != node.composedArea)
    {
        damage.add (node.composedArea);
        damage.add (area);
        areasChanged = true;
    }
    else if (changed || node.redrawsEveryFrame())
    {
        damage.add (area);
    }
    else
    {
        // An unchanged node that keeps its area adds no damage, and the look walk in composeArea
        // does not count it as changing.
        node.changedThisFrame = false;
    }

    node.composedArea = area;

    // This is only a try-lock. If another thread holds the child list, this node's children are
    // skipped, and the false result makes startFrame draw the whole picture.
    const juce::SpinLock::ScopedTryLockType sl (node.childrenLock);

    if (! sl.isLocked())
        return false;

    auto complete = true;

    // collectDamage is called before the && so that every child is visited even after one returns
    // false.
    for (auto* child : node.children)
        complete = collectDamage (*child, visible, damage) && complete;

    return complete;
}

void KeptPicture::defer (const juce::RectangleList<int>& damage)
{
    // This replaces rather than adds, because the damage startFrame returned already holds what
    // earlier deferrals left.
    deferredDamage = damage;
}

void KeptPicture::draw (const juce::RectangleList<int>& damage)
{
    // Layer copies are used only with a kept picture that is not drawn whole and whose copy
    // buffers have not failed.
    const auto frameBuffer = isKept() ? picture.getFrameBufferID() : surfaceFrameBuffer;
    const auto mayKeepLayers = isKept() && ! redrawAll && ! layers.failed();

    // Every area is drawn into the picture's frame buffer with the viewport
    // over the whole surface, clipped to the area.
    DrawingTarget target { frameBuffer, surface, {} };
    glBindFramebuffer (GL_FRAMEBUFFER, frameBuffer);
    restoreViewport();

    // Areas are drawn one after another; areaBeingRedrawn lets a target limit its own drawing to
    // the current rectangle.
    for (const auto area : damage)
    {
        areaBeingRedrawn = area;
        target.area = area;
        target.apply();
        composeArea (target, mayKeepLayers);
    }

    areaBeingRedrawn = {};
    glDisable (GL_SCISSOR_TEST);
}

void KeptPicture::restoreViewport() const
{
    glViewport (0, 0, surface.getWidth(), surface.getHeight());
}

void KeptPicture::walkNode (OpenGLSubRenderer& node, juce::Rectangle<int> area, NodeWalk& walk)
{
    // A hidden node hides its whole subtree here, whereas collectDamage still visits hidden
    // children so that their areas are cleared.
    if (! node.openGLVisible.load())
        return;

    // A blocked node is neither counted nor drawn, but its children are still walked.
    if (! node.renderBlocked.load() && node.composedArea.intersects (area))
    {
        // Indices count only overlapping, drawable nodes in drawing order, so the look walk and
        // the draw walk give the same numbers over an unchanged tree.
        const auto index = walk.count++;

        if (! walk.draw)
        {
            if (node.changedThisFrame)
            {
                if (walk.firstChanging < 0)
                {
                    walk.firstChanging = index;
                    walk.firstChangingNode = &node;
                }

                walk.lastChanging = index;
                walk.lastChangingNode = &node;
            }
        }
        else if (index >= walk.from && index < walk.to)
        {
            // Whatever the node changes, the next one draws into the same
            // frame buffer and viewport, clipped to the same area.
            const RestoreDrawingTarget restore (walk.target);
            node.renderOpenGL();
        }
    }

    const juce::SpinLock::ScopedTryLockType sl (node.childrenLock);

    if (! sl.isLocked())
    {
        // The children change on the message thread: all of them are drawn
        // in the next frame.
        walk.complete = false;
        // The request makes the next startFrame treat the whole surface as damaged, and
        // FrameRequests::request() asks for that frame.
        fullRedrawRequested = true;
        FrameRequests::request();
        return;
    }

    for (auto* child : node.children)
        walkNode (*child, area, walk);
}

bool KeptPicture::walkTargets (juce::Rectangle<int> area, NodeWalk& walk)
{
    for (auto* target : RenderingTargets::Walk (targets))
    {
        // mayGoOn is checked before each target. Stopping sets fullRedrawRequested, so the partly
        // drawn picture is drawn whole in the next frame.
        if (! mayGoOn())
        {
            fullRedrawRequested = true;
            walk.complete = false;
            return false;
        }

        if (parentsVisible (*target))
            walkNode (*target, area, walk);
    }

    return true;
}

void KeptPicture::composeArea (const DrawingTarget& target, bool mayKeepLayers)
{
    const auto area = target.area;

    // drawRange walks with a given destination and index range. It is true only when no walk
    // stopped and no child list was busy.
    const auto drawRange = [this, area] (const DrawingTarget& into, int from, int to) {
        NodeWalk walk;
        walk.target = into;
        walk.from = from;
        walk.to = to;
        return walkTargets (area, walk) && walk.complete;
    };

    const auto drawAll = [&target, &drawRange] {
        PictureOperations::clearToBlack();
        drawRange (target, 0, std::numeric_limits<int>::max());
    };

    NodeWalk look;
    look.draw = false;

    // Everything is drawn when copies are not allowed, when the look walk was cut short, or when
    // nothing changing overlaps the area (firstChanging stays -1). Copies overlapping the area are
    // dropped because what lies there is drawn anew.
    if (! mayKeepLayers || ! walkTargets (area, look) || ! look.complete || look.firstChanging < 0)
    {
        layers.forgetOverlapping (area);
        drawAll();
        return;
    }

    auto* copies = layers.find (area);

    // The first frame with a given pair of changing nodes only notes that pair; copies are made in
    // a later frame that finds the same pair for the same area.
    if (copies == nullptr || copies->firstChanging != look.firstChangingNode || copies->lastChanging != look.lastChangingNode)
    {
        layers.note (area, look.firstChangingNode, look.lastChangingNode);
        drawAll();
        return;
    }

    // The frame buffers for the copies are made when copies are first kept.
    auto buffersReady = false;

    {
        // ensureBuffers may bind another frame buffer; the restore puts the picture's target back.
        const RestoreDrawingTarget restore (target);
        buffersReady = layers.ensureBuffers (surface);
    }

    if (! buffersReady)
    {
        layers.forget (copies);
        drawAll();
        return;
    }

    auto complete = true;

    // What lies under the first changing target: drawn once and blitted
    // into its copy, then copied back in every frame.
    if (look.firstChanging > 0 && copies->hasBelow)
    {
        // With firstChanging 3, nodes 0 to 2 come from the below copy instead of being drawn.
        pictures.copy (layers.below(), target);
        layers.countLaid();
    }
    else
    {
        // Otherwise the area is cleared. If nodes lie below the changing ones, they are drawn and
        // blitted into the below copy, which counts as made only when that drawing completed.
        PictureOperations::clearToBlack();

        if (look.firstChanging > 0)
        {
            complete = drawRange (target, 0, look.firstChanging);
            PictureOperations::blit (target, layers.below().getFrameBufferID());
            copies->hasBelow = complete;
        }
    }

    // The changing nodes are always drawn: with firstChanging 3 and lastChanging 5, that is nodes
    // 3, 4 and 5.
    complete = drawRange (target, look.firstChanging, look.lastChanging + 1) && complete;

    // What lies over the last changing target: drawn once over transparent
    // black, then laid over the area, premultiplied, in every frame.
    if (look.lastChanging + 1 < look.count)
    {
        if (copies->hasAbove)
        {
            layers.countLaid();
        }
        else
        {
            // The above copy is drawn only once, into its own frame buffer with the same viewport
            // and area. It is cleared to transparent so that laying it premultiplied shows the
            // changing nodes wherever nothing covers them.
            const RestoreDrawingTarget restore (target);
            const DrawingTarget above { layers.above().getFrameBufferID(), target.viewport, area };
            above.apply();
            PictureOperations::clearToTransparent();
            complete = drawRange (above, look.lastChanging + 1, std::numeric_limits<int>::max()) && complete;
            copies->hasAbove = complete;
        }

        // Laid in every frame, whether the copy is fresh or kept.
        pictures.lay (layers.above().getTextureID(), target);
    }

    // An incomplete walk may have left a copy missing nodes, so the entry is dropped and later
    // frames start over for this area.
    if (! complete)
        layers.forget (copies);
}

void KeptPicture::release()
{
    picture.release();
    deferredDamage.clear();
    layers.release();
    // The picture is gone, so the first frame after this draws everything.
    fullRedrawRequested = true;
}
} // namespace zarq
