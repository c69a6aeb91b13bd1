#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <limits>
#include <vector>

namespace zarq
{

/**
    The gain computer of a level-dependent band: from a block of side-chain audio it
    computes one gain change in decibels for the whole block, from a peak detector, a
    threshold and a ratio with attack, hold and release ballistics. The audio it is
    given is left unchanged.

    Ratios above 1 compress (the result is 0 or negative); ratios below 1 boost by
    at most maxBoost decibels (the result is 0 or positive).

    The setters store atomics and may be called from any thread; the audio thread
    picks the values up at the start of its next block.
*/
class DynamicsProcessor
{
public:
    DynamicsProcessor() = default;

    DynamicsProcessor (const DynamicsProcessor&) = delete;
    DynamicsProcessor& operator= (const DynamicsProcessor&) = delete;

    void setThreshold (float decibels) noexcept { threshold.store (decibels); }
    void setRatio (float newRatio) noexcept { ratio.store (newRatio); }
    void setAttack (float milliseconds) noexcept { attack.store (milliseconds); }
    void setHold (float milliseconds) noexcept { hold.store (milliseconds); }
    void setRelease (float milliseconds) noexcept { release.store (milliseconds); }

    /** The values last set, as the next block will pick them up. */
    float getThreshold() const noexcept { return threshold.load(); }
    float getRatio() const noexcept { return ratio.load(); }
    float getAttack() const noexcept { return attack.load(); }
    float getHold() const noexcept { return hold.load(); }
    float getRelease() const noexcept { return release.load(); }

    /** Sizes the work buffers and restarts the envelope; never while a block is processed. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /**
        The gain change in dB for the block: the smallest envelope value of the block
        (starting from 0) when compressing, the largest (starting from 0) when boosting.
        A block that leaves the detector or the envelope not finite (a side-chain sample
        that was not) gives 0 and restarts them as prepare() does.
        Audio thread only; allocates nothing.
    */
    float getReductionForBlock (const juce::dsp::AudioBlock<float>& sideChain) noexcept;

    /** Audio thread: stores the mode and restarts the envelope and the hold. */
    void setMode (int newMode) noexcept;

    /** One-pole coefficient of a time in ms; 0 ms or less is instant (1). */
    static double timeToCoefficient (double milliseconds, double sampleRate) noexcept;

    double getEnvelope() const noexcept { return envelope; }
    float getLastReduction() const noexcept { return (float) lastReduction; }

    static constexpr float maxBoost = 6.0f;
    static constexpr float detectorFallTime = 20.0f;

private:
    /** Converts the requested times that changed since the last block. */
    void pickUpSettings() noexcept;

    /**
        Turns the chunk's peak levels in work channel 0 into the target gain change of
        each sample, in place (their decibels go to work channel 1 on the way); false
        when every target is 0.
    */
    bool computeTargets (int numSamples, float slope) noexcept;

    /** One sample of the envelope: attack or release towards target, with the hold. */
    void followTarget (double target, bool compressing, double& result) noexcept;

    /** numSamples samples of target 0, in closed form after the first two. */
    void followZeroTargets (int numSamples, bool compressing, double& result) noexcept;

    void updateQuietLevel (float thresholdDecibels) noexcept;

    /** Levels this many dB below the threshold skip the decibel conversion. */
    static constexpr float quietMargin = 0.001f;

    std::atomic<float> sampleRate { 44100.0f };

    double envelope = 1.0;
    double lastReduction = 0.0;

    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double activeCoefficient = 0.0;

    int holdCounter = 0;

    std::atomic<float> attack { 15.0f };
    float currentAttack = 15.0f, previousAttack = 15.0f;

    std::atomic<float> hold { 0.0f };
    float currentHold = 0.0f, previousHold = 0.0f;
    int holdSamples = 0;

    std::atomic<float> release { 25.0f };
    float currentRelease = 25.0f, previousRelease = 25.0f;

    std::atomic<float> ratio { 1.0f };
    std::atomic<float> threshold { 0.0f };

    float detectorRiseCoefficient = 0.0f;
    float detectorFallCoefficient = std::exp (-0.142f / detectorFallTime);
    std::vector<float> detectorState;

    juce::AudioBuffer<float> workBuffer;

    /** Peak levels below this give a target of 0 while the detector is at or below the threshold. */
    float quietLevel = 0.0f;
    float quietLevelThreshold = std::numeric_limits<float>::quiet_NaN();

    /** (1 - decayCoefficient) ^ decaySteps, kept for the next quiet stretch of the same length. */
    double decayCoefficient = -1.0, decayFactor = 1.0;
    int decaySteps = 0;

    bool attacking = false;
    bool previousAttacking = false;

    int mode = 0;
};

} // namespace zarq
