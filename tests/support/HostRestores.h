#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace testsupport
{
/** A host on its own thread restoring and saving its project over and over,
    with the first state and the second in turn, from construction until
    stop(). The processor must outlive it. */
class HostRestoringInTurn
{
public:
    HostRestoringInTurn (juce::AudioProcessor& processor, const juce::MemoryBlock& firstState, const juce::MemoryBlock& secondState)
        : first (firstState),
          second (secondState),
          host ([this, &processor] { restoreUntilStopped (processor); })
    {
    }

    ~HostRestoringInTurn() { stop(); }

    /** Lets the host finish on the second state; returns how many restores
        it made. */
    int stop()
    {
        stopping = true;

        if (host.joinable())
            host.join();

        return restores.load();
    }

private:
    void restoreUntilStopped (juce::AudioProcessor& processor)
    {
        for (int i = 0; ! stopping || i % 2 == 1; ++i)
        {
            const auto& blob = i % 2 == 0 ? first : second;
            processor.setStateInformation (blob.getData(), (int) blob.getSize());

            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            ++restores;
        }
    }

    const juce::MemoryBlock first, second;
    std::atomic<bool> stopping { false };
    std::atomic<int> restores { 0 };
    std::thread host; // last: starts once the members above exist

    JUCE_DECLARE_NON_COPYABLE (HostRestoringInTurn)
};
} // namespace testsupport
