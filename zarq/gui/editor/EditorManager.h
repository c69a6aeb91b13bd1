#pragma once

#include "zarq/core/GlobalInstanceManager.h"

namespace zarq
{
class Editor;

/** The process-wide list of open editors, in the order they were opened. The
    zoom menu walks it under its lock to rescale every editor. */
class EditorManager : public GlobalInstanceManager<Editor, juce::SpinLock>
{
};
} // namespace zarq
