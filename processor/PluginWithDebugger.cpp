/*
 * Keeps the count of live processors in the process: each constructor adds one and each destructor
 * takes one away.
 */
#include "processor/PluginWithDebugger.h"

namespace zarq
{
std::atomic<int> PluginWithDebugger::numberOfPlugs { 0 };

PluginWithDebugger::PluginWithDebugger (const juce::String& name)
    : productName (name)
{
    ++numberOfPlugs;
}

PluginWithDebugger::~PluginWithDebugger()
{
    --numberOfPlugs;
}
} // namespace zarq
