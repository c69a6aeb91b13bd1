#include "analyser/FFTProcessing.h"

namespace
{
// A full-scale sine on a bin gives a windowed magnitude of fftSize / 2; dividing
// by that and by the number of averaged frames makes the mean read 1.0.
constexpr float frameScale = 1.0f / (float) (FFTProcessing::numBins * FFTProcessing::numAveragedFrames);
} // namespace

FFTProcessing::FFTProcessing()
    : juce::Thread ("FFT Thread"),
      fallLimiters ((size_t) numBins, zarq::DeltaClip<float> { fallLimiterStart, fallLimiterMaxDelta })
{
    fftBuffer.clear();
    averages.clear();
    addListener (this);
}

FFTProcessing::~FFTProcessing()
{
    stopThread (300);
    removeListener (this);
}

void FFTProcessing::exitSignalSent()
{
    // Runs on the stopping thread after the exit flag is set: the FFT thread
    // either sees the flag before it waits or is woken by this signal.
    dataReady.signal();
}

void FFTProcessing::prepare (double newSampleRate)
{
    const juce::ScopedLock sl (ringLock);

    sampleRate = newSampleRate;
    const auto ringSize = 2 * (int) newSampleRate;

    if (ringSize <= 0)
    {
        jassertfalse;
        return;
    }

    if (ringBuffer.getNumChannels() != 1 || ringBuffer.getNumSamples() != ringSize)
        ringBuffer.setSize (1, ringSize, false, false, false);

    ringFifo.setTotalSize (ringSize);

    // Emptying the ring has done the queue half of a pending reset; finish it
    // here, or the thread's first pass would serve it again and drop the audio
    // that arrives between this call and that pass.
    if (resetRequested.exchange (false))
        clearSpectrum();
}

void FFTProcessing::pushBlock (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    jassert (numChannels <= buffer.getNumChannels() && numSamples <= buffer.getNumSamples());
    numChannels = juce::jmin (numChannels, buffer.getNumChannels());
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    // Before prepare() the ring has no storage: the block is dropped.
    if (numChannels <= 0 || numSamples <= 0 || ringBuffer.getNumSamples() == 0)
        return;

    if (ringFifo.getFreeSpace() < numSamples)
        return;

    int start1, size1, start2, size2;
    ringFifo.prepareToWrite (numSamples, start1, size1, start2, size2);

    auto* ring = ringBuffer.getWritePointer (0);
    const auto* first = buffer.getReadPointer (0);
    juce::FloatVectorOperations::copy (ring + start1, first, size1);
    juce::FloatVectorOperations::copy (ring + start2, first + size1, size2);

    for (int channel = 1; channel < numChannels; ++channel)
    {
        const auto* source = buffer.getReadPointer (channel);
        juce::FloatVectorOperations::add (ring + start1, source, size1);
        juce::FloatVectorOperations::add (ring + start2, source + size1, size2);
    }

    ringFifo.finishedWrite (size1 + size2);

    // The thread has work only once a whole frame is waiting: waking it for
    // every block would cost a thread switch per block for nothing.
    if (ringFifo.getNumReady() >= fftSize)
        dataReady.signal();
}

void FFTProcessing::requestReset() noexcept
{
    resetRequested = true;
}

bool FFTProcessing::processNextFrame()
{
    if (resetRequested.exchange (false))
    {
        {
            // Only this thread moves the read position, so skipping to the write
            // position cannot race with the audio thread's writes.
            const juce::ScopedLock sl (ringLock);
            ringFifo.finishedRead (ringFifo.getNumReady());
        }

        clearSpectrum();
    }

    if (! readFrame())
        return false;

    auto* frame = fftBuffer.getWritePointer (0);
    window.multiplyWithWindowingTable (frame, (size_t) fftSize);
    fft.performFrequencyOnlyForwardTransform (frame);
    storeFrame();
    return true;
}

void FFTProcessing::run()
{
    while (! threadShouldExit())
    {
        processNextFrame();

        if (! hasFrameReady())
            dataReady.wait (dataWaitMilliseconds);
    }
}

int FFTProcessing::getRingSize() const
{
    const juce::ScopedLock sl (ringLock);
    return ringFifo.getTotalSize();
}

int FFTProcessing::getNumReady() const
{
    const juce::ScopedLock sl (ringLock);
    return ringFifo.getNumReady();
}

bool FFTProcessing::hasFrameReady() const
{
    const juce::ScopedLock sl (ringLock);
    return ringBuffer.getNumSamples() > 0 && ringFifo.getNumReady() >= fftSize;
}

bool FFTProcessing::readFrame()
{
    const juce::ScopedLock sl (ringLock);

    if (! hasFrameReady())
        return false;

    fftBuffer.clear();

    int start1, size1, start2, size2;
    ringFifo.prepareToRead (fftSize, start1, size1, start2, size2);

    const auto* ring = ringBuffer.getReadPointer (0);
    auto* frame = fftBuffer.getWritePointer (0);
    juce::FloatVectorOperations::copy (frame, ring + start1, size1);
    juce::FloatVectorOperations::copy (frame + size1, ring + start2, size2);

    // The next frame starts halfway through this one.
    ringFifo.finishedRead ((size1 + size2) / 2);
    return true;
}

void FFTProcessing::storeFrame()
{
    const auto* magnitudes = fftBuffer.getReadPointer (0);

    const juce::ScopedLock sl (spectrumLock);

    // A sample that is not finite makes the frame's magnitudes infinite or
    // NaN: such a bin counts at the largest level, as does one above it.
    constexpr auto largestStored = maximumLevel / (float) numAveragedFrames;
    auto* newest = averages.getWritePointer (averagePosition);

    for (int bin = 0; bin < numBins; ++bin)
    {
        const auto level = magnitudes[bin] * frameScale;
        newest[bin] = level <= largestStored ? level : largestStored;
    }

    // The mean is summed afresh from the stored frames, so that a frame is
    // gone, rounding and all, once it leaves them.
    auto* sum = averages.getWritePointer (0);
    juce::FloatVectorOperations::copy (sum, averages.getReadPointer (1), numBins);

    for (int frame = 2; frame <= numAveragedFrames; ++frame)
        juce::FloatVectorOperations::add (sum, averages.getReadPointer (frame), numBins);

    averagePosition = averagePosition % numAveragedFrames + 1;
}

void FFTProcessing::clearSpectrum()
{
    const juce::ScopedLock sl (spectrumLock);

    averages.clear();

    for (auto& limiter : fallLimiters)
        limiter.value = fallLimiterStart;
}
