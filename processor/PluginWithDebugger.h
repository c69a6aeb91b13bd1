#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace zarq
{
/** Base of every processor of the library: counts the live plug-in instances
    of the process. */
class PluginWithDebugger
{
public:
    explicit PluginWithDebugger (const juce::String& productName);
    virtual ~PluginWithDebugger();

    /** Number of processors alive in this process. */
    static std::atomic<int> numberOfPlugs;

    const juce::String& getProductName() const noexcept { return productName; }

private:
    juce::String productName;

    JUCE_DECLARE_NON_COPYABLE (PluginWithDebugger)
};
} // namespace zarq
