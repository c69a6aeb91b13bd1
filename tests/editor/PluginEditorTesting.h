#pragma once

#include "BinaryData.h"
#include "editor/PluginEditor.h"
#include "processor/KovuIdentifiers.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "zarq/core/SharedValueTreeLock.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace editortesting
{
inline juce::Image embedded (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

#define KALVO_TEST_IMAGE(name) ::editortesting::embedded (KalvoBinaryData::name, KalvoBinaryData::name##Size)

/** What "PluginState" holds when an editor opens. */
struct StoredView
{
    bool overview = false;
    int viewFilter = 1;
    bool inputSpectrum = false;
    bool ioSpectrum = false;
};

inline void store (KovuAudioProcessor& processor, const StoredView& view)
{
    auto& state = processor.pluginState;
    state.setProperty (overviewIdt, view.overview, nullptr);
    state.setProperty (viewFilterIdt, view.viewFilter, nullptr);
    state.setProperty (inputSpectrumIdt, view.inputSpectrum, nullptr);
    state.setProperty (ioSpectrumIdt, view.ioSpectrum, nullptr);
}

/** Opens the processor's editor as a host does. */
inline std::unique_ptr<KovuAudioProcessorEditor> openEditor (KovuAudioProcessor& processor)
{
    return std::unique_ptr<KovuAudioProcessorEditor> (dynamic_cast<KovuAudioProcessorEditor*> (processor.createEditorIfNeeded()));
}

/** Closes an editor as a host does. */
inline void closeEditor (KovuAudioProcessor& processor, std::unique_ptr<KovuAudioProcessorEditor>& editor)
{
    if (editor == nullptr)
        return;

    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

/** Whether a child is shown. Knobs are hidden from the framework once their
    OpenGL stand-in draws them, so the renderer's view of visibility counts. */
template <typename CachedComponent>
bool shown (const CachedComponent& component)
{
    return component.openGLVisible.load();
}

/** The indices of the band panels that are shown. */
inline std::vector<int> shownPanels (const KovuAudioProcessorEditor& editor)
{
    std::vector<int> result;

    for (int i = 0; i < editor.filterControls.size(); ++i)
        if (editor.filterControls[i]->isVisible())
            result.push_back (i);

    return result;
}

inline std::vector<int> allPanels()
{
    std::vector<int> result;

    for (int i = 0; i < 2 * ParameterIDs::bandsPerGroup; ++i)
        result.push_back (i);

    return result;
}

/** The octave panel and the resonant-note panel of band pair v (1 to 8). */
inline std::vector<int> pair (int v) { return { v - 1, v - 1 + ParameterIDs::bandsPerGroup }; }

/** A processor and its editor, opened on a stored view and closed as a host
    closes it. */
template <typename Base = ::testing::Test>
class EditorFixture : public Base
{
protected:
    void open (const StoredView& view)
    {
        store (processor, view);
        editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override { closeEditor (processor, editor); }

    KovuAudioProcessor processor;
    std::unique_ptr<KovuAudioProcessorEditor> editor;
};

/** Sets a "PluginState" property on a thread of its own under the tree lock,
    as a host's restore does, and waits for that thread. */
inline void writeFromHostThread (KovuAudioProcessor& processor, std::vector<std::pair<juce::Identifier, juce::var>> values)
{
    std::thread host ([&processor, values = std::move (values)] {
        const zarq::SharedValueTreeLock::ScopedLock lock (zarq::SharedValueTreeLock::get());

        for (const auto& [property, value] : values)
            processor.pluginState.setProperty (property, value, nullptr);
    });
    host.join();
}

/** The processor's state blob. */
inline juce::MemoryBlock stateOf (KovuAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** A state blob of a fresh processor with the given view stored. */
inline juce::MemoryBlock stateWith (const StoredView& view)
{
    KovuAudioProcessor other;
    store (other, view);
    return stateOf (other);
}
} // namespace editortesting
