#include "zarq/dsp/DynamicsProcessor.h"

#include <algorithm>
#include <cmath>

namespace zarq
{
namespace
{
int millisecondsToSamples (float milliseconds, double sampleRate) noexcept
{
    return (int) (sampleRate * (double) milliseconds * 0.001);
}
} // namespace

double DynamicsProcessor::timeToCoefficient (double milliseconds, double rate) noexcept
{
    if (milliseconds <= 0.0)
        return 1.0;

    return 1.0 - std::exp (-1.0 / (milliseconds * 0.001 * rate));
}

void DynamicsProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate.store ((float) spec.sampleRate);
    envelope = 1.0;
    lastReduction = 0.0;

    const auto rate = (double) sampleRate.load();
    attackCoefficient = timeToCoefficient (currentAttack, rate);
    releaseCoefficient = timeToCoefficient (currentRelease, rate);
    activeCoefficient = attackCoefficient;
    holdSamples = millisecondsToSamples (currentHold, rate);

    // The detector rises at once and falls with a 50 Hz one-pole.
    detectorRiseCoefficient = 0.0f;
    detectorFallCoefficient = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 1000.0
                                                / (rate * (double) detectorFallTime));

    detectorState.assign (std::max<size_t> (1, (size_t) spec.numChannels), 0.0f);

    workBuffer.setSize (2, (int) spec.maximumBlockSize, false, false, false);
    workBuffer.clear();
}

void DynamicsProcessor::setMode (int newMode) noexcept
{
    mode = newMode;
    envelope = 1.0;
    holdCounter = 0;
}

void DynamicsProcessor::pickUpSettings() noexcept
{
    const auto rate = (double) sampleRate.load();

    currentHold = hold.load();
    if (currentHold != previousHold)
        holdSamples = millisecondsToSamples (currentHold, rate);
    previousHold = currentHold;

    currentAttack = attack.load();
    if (currentAttack != previousAttack)
        attackCoefficient = timeToCoefficient (currentAttack, rate);
    previousAttack = currentAttack;

    currentRelease = release.load();
    if (currentRelease != previousRelease)
        releaseCoefficient = timeToCoefficient (currentRelease, rate);
    previousRelease = currentRelease;
}

void DynamicsProcessor::computeTargets (const juce::dsp::AudioBlock<float>& sideChain, size_t start,
                                        int numSamples, float slope) noexcept
{
    using FVO = juce::FloatVectorOperations;

    auto* level = workBuffer.getWritePointer (0);
    auto* other = workBuffer.getWritePointer (1);

    // Peak level: the larger magnitude of the first two channels.
    const auto numChannels = std::min<size_t> (sideChain.getNumChannels(), 2);

    if (numChannels == 0)
        FVO::clear (level, numSamples);
    else
        FVO::abs (level, sideChain.getChannelPointer (0) + start, numSamples);

    if (numChannels > 1)
    {
        FVO::abs (other, sideChain.getChannelPointer (1) + start, numSamples);
        FVO::max (level, level, other, numSamples);
    }

    FVO::clip (level, level, 0.0f, 200.0f, numSamples);

    const auto thresholdDecibels = threshold.load();
    auto detector = detectorState[0];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto decibels = juce::Decibels::gainToDecibels (level[i], -100.0f);

        // Level above threshold, offset by 100 dB so that the detector works on positive values.
        const auto above = decibels - thresholdDecibels + 100.0f;
        const auto k = above > detector ? detectorRiseCoefficient : detectorFallCoefficient;
        detector = (detector - above) * k + above;
        level[i] = detector - 100.0f;
    }

    detectorState[0] = detector;

    FVO::clip (level, level, 0.0f, slope >= 0.0f ? maxBoost : 100.0f, numSamples);
    FVO::multiply (level, slope, numSamples);
}

float DynamicsProcessor::getReductionForBlock (const juce::dsp::AudioBlock<float>& sideChain) noexcept
{
    pickUpSettings();

    const auto chunkLength = (size_t) workBuffer.getNumSamples();
    jassert (chunkLength > 0 && ! detectorState.empty()); // prepare() must have run

    if (chunkLength == 0 || detectorState.empty())
        return 0.0f;

    const auto currentRatio = ratio.load();
    const auto compressing = currentRatio >= 1.0f;
    const auto slope = juce::approximatelyEqual (currentRatio, 1.0f) ? 0.0f : 1.0f / currentRatio - 1.0f;

    auto result = 0.0;
    const auto total = sideChain.getNumSamples();

    for (size_t start = 0; start < total; start += chunkLength)
    {
        const auto numSamples = (int) std::min (chunkLength, total - start);
        computeTargets (sideChain, start, numSamples, slope);

        const auto* targets = workBuffer.getReadPointer (0);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto target = (double) targets[i];
            attacking = compressing ? target < envelope : target > envelope;

            if (attacking != previousAttacking)
            {
                if (attacking)
                {
                    activeCoefficient = attackCoefficient;
                    holdCounter = 0;
                }
                else
                {
                    activeCoefficient = releaseCoefficient;
                    holdCounter = holdSamples;
                }
            }

            previousAttacking = attacking;

            if (holdCounter > 0 && holdSamples >= 1)
                --holdCounter;
            else
                envelope = (target - envelope) * activeCoefficient + envelope;

            result = compressing ? std::min (result, envelope) : std::max (result, envelope);
        }
    }

    lastReduction = result;
    return (float) result;
}

} // namespace zarq
