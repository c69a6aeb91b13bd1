// Parts of the editor built and destroyed on the message thread while a host
// thread writes "PluginState" under the shared value-tree lock, as a restore
// or the master transposition does (their listeners join and leave the trees
// that the host thread walks as it writes), and painted on another thread, as
// the OpenGL render thread paints them, while the message thread lays them
// out. These tests also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include "processor/KovuIdentifiers.h"
#include "processor/PluginProcessor.h"
#include "spectrum/SpectrumControls.h"
#include "support/MessageLoop.h"
#include "zarq/core/SharedValueTreeLock.h"

#include <atomic>
#include <thread>

namespace editor_concurrency_test
{
namespace
{
/** Writes band frequencies under the tree lock, one at a time, until
    destroyed; the message thread gets the lock between writes. */
class BandFrequencyWriter
{
public:
    explicit BandFrequencyWriter (KovuAudioProcessor& processor)
        : thread ([this, &processor] {
              juce::Random random (21);
              const auto bands = processor.pluginState.getChildWithName (subFiltersTreeIdt);

              for (int i = 0; ! stopping.load(); ++i)
              {
                  {
                      const zarq::SharedValueTreeLock::ScopedLock sl (zarq::SharedValueTreeLock::get());
                      bands.getChild (random.nextInt (bands.getNumChildren()))
                          .setProperty (frequencyIdt, 20.0 + 19980.0 * random.nextDouble(), nullptr);
                  }

                  ++writes;

                  if (i % 8 == 0)
                      std::this_thread::yield();
              }
          })
    {
    }

    ~BandFrequencyWriter()
    {
        stopping = true;
        thread.join();
    }

    std::atomic<int> writes { 0 };

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};

TEST (EditorConcurrency, SpectrumOverlayComesAndGoesWhileAHostThreadWritesBandFrequencies)
{
    // The overlay listens to all sixteen band trees (synchronously and through
    // message-thread hand-offs) and to "PluginState" itself.
    KovuAudioProcessor processor;
    BandFrequencyWriter writer (processor);

    for (int round = 0; round < 400; ++round)
    {
        auto overlay = std::make_unique<SpectrumControls> (processor.parameterState, processor.pluginState);

        if (round % 25 == 0)
            testsupport::runMessageLoopFor (1);
    }

    EXPECT_GT (writer.writes.load(), 0);
}

TEST (EditorConcurrency, CutoffHandlesPaintedOnAnotherThreadWhileTheOverlayIsLaidOut)
{
    // The render thread paints a handle's image (through the overlay's handle
    // look) while the message thread resizes the overlay, which moves and
    // resizes its handles, and switches it on and off.
    KovuAudioProcessor processor;
    SpectrumControls overlay (processor.parameterState, processor.pluginState);
    overlay.addedToComponentAndRenderer (nullptr, nullptr);
    overlay.setBounds (0, 0, 940, 185);

    std::atomic<bool> stopping { false };
    std::atomic<int> paints { 0 };

    std::thread painter ([&] {
        juce::Image image (juce::Image::ARGB, SpectrumControls::handleWidth, 260, true);

        while (! stopping.load())
        {
            for (auto* handle : overlay.cutoffHandles)
            {
                juce::Graphics g (image);
                handle->cachedImagePaint (g, { 0, 0, SpectrumControls::handleWidth, 185 });
                ++paints;
            }
        }
    });

    for (int i = 0; i < 300 || paints.load() < 100; ++i)
    {
        overlay.setBounds (0, 0, 900 + i % 50, 160 + i % 40);

        if (i % 7 == 0)
            overlay.setEnabled (i % 2 == 0);
    }

    stopping = true;
    painter.join();
    EXPECT_GT (paints.load(), 0);
}
} // namespace
} // namespace editor_concurrency_test
