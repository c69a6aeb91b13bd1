/*
 * Entries live in a vector capped at maxAreas. startFrame() prunes them against each frame's
 * damage; composeArea looks them up with find(), records new pairs with note(), and drops failed
 * ones with forget() or forgetOverlapping(). All entries share the two surface-sized frame
 * buffers, which ensureBuffers() makes only when they are first needed. release() frees them and
 * also clears the failure flag, so later calls to ensureBuffers() may try again.
 */
#include "zarq/rendering/LayerCopies.h"

#include <algorithm>

namespace zarq
{
LayerCopies::LayerCopies (juce::OpenGLContext& contextToUse, size_t maxAreasToKeep)
    : context (contextToUse),
      maxAreas (maxAreasToKeep)
{
}

void LayerCopies::startFrame (const juce::RectangleList<int>& damage, juce::Rectangle<int> surface, bool dropAll)
{
    if (dropAll)
        entries.clear();

    // An entry survives only when the damage holds its exact area and no other rectangle overlaps
    // it. Damage {0,0,50,50} keeps the entry for that rectangle; {0,0,60,50}, or no damage there
    // at all, drops it.
    const auto touched = [&damage] (const Entry& entry) {
        auto keptFor = false, touchedOtherwise = false;

        for (const auto area : damage)
        {
            if (area == entry.area)
                keptFor = true;
            else if (area.intersects (entry.area))
                touchedOtherwise = true;
        }

        return touchedOtherwise || ! keptFor;
    };

    entries.erase (std::remove_if (entries.begin(), entries.end(), touched), entries.end());
    // The count is reset each frame so that getLaid() reports only the last frame.
    laid = 0;

    // Buffers of an old surface size are freed along with every entry; ensureBuffers makes them
    // anew at the new size.
    if (belowChanging.getFrameBufferID() != 0
        && (belowChanging.getWidth() != surface.getWidth() || belowChanging.getHeight() != surface.getHeight()))
        release();
}

LayerCopies::Entry* LayerCopies::find (juce::Rectangle<int> area)
{
    const auto found = std::find_if (entries.begin(), entries.end(), [area] (const auto& entry) { return entry.area == area; });
    return found != entries.end() ? &*found : nullptr;
}

void LayerCopies::note (juce::Rectangle<int> area, const OpenGLSubRenderer* firstChanging, const OpenGLSubRenderer* lastChanging)
{
    // An existing entry is replaced, which also clears its hasBelow and hasAbove. Once maxAreas
    // entries exist, new areas are not noted and are simply drawn whole.
    if (auto* entry = find (area))
        *entry = { area, firstChanging, lastChanging };
    else if (entries.size() < maxAreas)
        entries.push_back ({ area, firstChanging, lastChanging });
}

void LayerCopies::forget (Entry* entry)
{
    entries.erase (std::remove_if (entries.begin(), entries.end(), [entry] (const auto& e) { return &e == entry; }), entries.end());
}

void LayerCopies::forgetOverlapping (juce::Rectangle<int> area)
{
    entries.erase (std::remove_if (entries.begin(), entries.end(), [area] (const auto& entry) { return entry.area.intersects (area); }),
                   entries.end());
}

bool LayerCopies::ensureBuffers (juce::Rectangle<int> surface)
{
    if (belowChanging.getFrameBufferID() != 0 && aboveChanging.getFrameBufferID() != 0)
        return true;

    // After one failure no further attempt is made until release().
    if (buffersFailed)
        return false;

    if (! belowChanging.initialise (context, surface.getWidth(), surface.getHeight())
        || ! aboveChanging.initialise (context, surface.getWidth(), surface.getHeight()))
    {
        // Both are released so that below() and above() never return a half-made pair.
        belowChanging.release();
        aboveChanging.release();
        buffersFailed = true;
        return false;
    }

    return true;
}

void LayerCopies::release()
{
    entries.clear();
    belowChanging.release();
    aboveChanging.release();
    buffersFailed = false;
}
} // namespace zarq
