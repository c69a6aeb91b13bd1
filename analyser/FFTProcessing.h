#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <vector>

#include "zarq/dsp/DeltaClip.h"

/** The measuring half of a SpectrumAnalyzer: a one-channel ring fed by the audio
    thread, and the "FFT Thread" that cuts the ring into half-overlapping 2048-point
    Hann-windowed frames and keeps the mean magnitude of the last six of them in
    1024 bins.

    Threads:
    - audio thread: pushBlock() only (lock-free; signals dataReady once a
      whole frame is waiting);
    - "FFT Thread": run(), which repeats processNextFrame();
    - host thread: prepare(), never at the same time as pushBlock();
    - any thread: requestReset(), which only stores an atomic, taken by the FFT
      thread or by prepare();
    - painting thread: reads the spectrum under getSpectrumLock().

    Each ring position has a single writer: the audio thread moves the write
    position, the FFT thread the read position (it also serves resets by skipping
    to the write position), prepare() both while holding ringLock.
*/
class FFTProcessing : public juce::Thread,
                      private juce::Thread::Listener
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder; // samples per frame
    static constexpr int hopSize = fftSize / 2; // 50 % overlap
    static constexpr int numBins = fftSize / 2;
    static constexpr int numAveragedFrames = 6;
    static constexpr int initialRingSize = 48000;
    static constexpr int dataWaitMilliseconds = 100;
    /** The largest level a bin reads (18 dB over a full-scale sine, which
        puts the outline one height above its area); a bin of a frame that
        held a sample that is not finite reads at it. */
    static constexpr float maximumLevel = 8.0f;
    static constexpr float fallLimiterStart = 9999.0f;
    static constexpr float fallLimiterMaxDelta = 2.0f;

    FFTProcessing();
    ~FFTProcessing() override;

    /** Sizes the ring to two seconds at the given rate and empties it, serving a
        pending reset request. Does not start the thread. */
    void prepare (double newSampleRate);

    /** Audio thread: queues the unscaled sum of the first numChannels channels over
        the first numSamples samples, or drops the whole block when the ring lacks
        room for it. Never allocates; the only lock is dataReady's own, for the
        signal. */
    void pushBlock (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    /** Any thread: drops the samples not yet analysed and restarts the spectrum
        from silence. Served by the FFT thread at the top of its next pass, or by
        prepare() if that comes first. */
    void requestReset() noexcept;

    /** One pass of the thread's loop without the wait: serves a pending reset,
        then analyses one frame when 2048 samples are ready. Returns true when a
        frame was analysed. Only the FFT thread calls it while that thread runs. */
    bool processNextFrame();

    void run() override;

    /** Guards the spectrum and the fall limiters. Nothing else is locked while it
        is held. */
    const juce::CriticalSection& getSpectrumLock() const noexcept { return spectrumLock; }

    /** The smoothed spectrum, numBins linear levels; read under getSpectrumLock().
        Bin j stands for j * getSampleRate() / fftSize Hz. */
    const float* getSpectrum() const noexcept { return averages.getReadPointer (0); }

    /** Replaces the path's contents by the spectrum's filled outline for an area of
        the given size (its position is ignored): 10 octaves from minimumFrequency
        across the width, the cube root of the level up the height (level 1 at the
        top). Each bin's point sinks by at most fallLimiterMaxDelta pixels per build
        and rises at once (from where it stood, scaled to a new height); bins
        closer than 3 pixels merge. Painting thread; holds
        the spectrum lock for the whole build. */
    void createPath (juce::Path& path, float minimumFrequency, juce::Rectangle<int> area);

    /** The rate of the last prepare(), 0 before it. */
    double getSampleRate() const noexcept { return sampleRate.load(); }

    /** The ring's capacity and the samples waiting in it. */
    int getRingSize() const;
    int getNumReady() const;

private:
    bool hasFrameReady() const;
    bool readFrame();
    void storeFrame();
    void clearSpectrum();

    /** Wakes the thread from its wait for data as soon as it is told to stop,
        so that stopping it costs no wait timeout. */
    void exitSignalSent() override;

    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize,
                                                 juce::dsp::WindowingFunction<float>::hann,
                                                 true };
    juce::AudioBuffer<float> fftBuffer { 1, 2 * fftSize };

    // Channel 0: the sum of channels 1..numAveragedFrames, each a frame
    // already divided by numAveragedFrames.
    juce::AudioBuffer<float> averages { numAveragedFrames + 1, numBins };
    int averagePosition = 1;
    std::vector<zarq::DeltaClip<float>> fallLimiters;

    // The height in pixels the fall limiters' points were built for: a new
    // height (a zoom) scales them with it.
    float fallLimiterHeight = 0.0f;

    std::atomic<double> sampleRate { 0.0 };
    std::atomic<bool> resetRequested { false };
    juce::WaitableEvent dataReady;
    juce::CriticalSection spectrumLock;

    // Held by prepare() around the ring's reallocation and by the FFT thread
    // around its reads of the ring; never by the audio thread.
    juce::CriticalSection ringLock;
    juce::AbstractFifo ringFifo { initialRingSize };
    juce::AudioBuffer<float> ringBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTProcessing)
};
