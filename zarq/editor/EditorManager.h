#pragma once

#include "zarq/core/GlobalInstanceManager.h"

namespace zarq
{
class Editor;

/** The process-wide list of open editors, in the order they were opened. */
class EditorManager : public GlobalInstanceManager<Editor, juce::SpinLock>
{
public:
    /** Applies a zoom factor to every open editor (the zoom menu's choice).
        The list is copied under its lock and the editors are zoomed outside
        it, since a zoom lays out and resizes a whole window; an editor closed
        meanwhile is skipped. Message thread. */
    void applyZoomToAll (float scaleFactor);
};
} // namespace zarq
