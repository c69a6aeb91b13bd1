#include "zarq/dsp/DynamicsProcessor.h"

#include "zarq/dsp/SectionKernels.h"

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

void DynamicsProcessor::updateQuietLevel (float thresholdDecibels) noexcept
{
    if (thresholdDecibels == quietLevelThreshold)
        return;

    quietLevelThreshold = thresholdDecibels;

    // A level below this is at least quietMargin dB under the threshold, far beyond the
    // rounding of the decibel conversion, so its detector input stays at or below the
    // threshold. At thresholds near the -100 dB floor no level is quiet.
    const auto margin = (double) quietMargin;
    quietLevel = std::isfinite (thresholdDecibels) && thresholdDecibels > -100.0f + 2.0f * quietMargin
                     ? (float) std::pow (10.0, ((double) thresholdDecibels - margin) / 20.0)
                     : 0.0f;
}

bool DynamicsProcessor::computeTargets (int numSamples, float slope) noexcept
{
    auto* level = workBuffer.getWritePointer (0);
    auto* decibels = workBuffer.getWritePointer (1);
    kernels::decibels (level, decibels, numSamples, -100.0f);

    const auto thresholdDecibels = threshold.load();
    const auto ceiling = slope >= 0.0f ? maxBoost : 100.0f;
    auto detector = detectorState[0];
    auto anyTarget = false;

    for (int i = 0; i < numSamples; ++i)
    {
        // While the detector is at or below the threshold (offset 100) and the level is
        // quiet, the detector stays there and the target is 0; its exact value below the
        // threshold never shows, as the next level above the threshold replaces it.
        if (level[i] < quietLevel && detector <= 100.0f)
        {
            level[i] = 0.0f;
            continue;
        }

        // Level above threshold, offset by 100 dB so that the detector works on positive values.
        const auto above = decibels[i] - thresholdDecibels + 100.0f;
        const auto k = above > detector ? detectorRiseCoefficient : detectorFallCoefficient;
        detector = (detector - above) * k + above;
        level[i] = juce::jlimit (0.0f, ceiling, detector - 100.0f) * slope;
        anyTarget = anyTarget || level[i] != 0.0f;
    }

    detectorState[0] = detector;
    return anyTarget;
}

inline void DynamicsProcessor::followTarget (double target, bool compressing, double& result) noexcept
{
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

void DynamicsProcessor::followZeroTargets (int numSamples, bool compressing, double& result) noexcept
{
    // The first two samples may switch between attack and release (the second one when
    // the first brought the envelope to exactly 0).
    const auto stepped = std::min (numSamples, 2);

    for (int i = 0; i < stepped; ++i)
        followTarget (0.0, compressing, result);

    auto remaining = numSamples - stepped;

    if (remaining <= 0)
        return;

    if (envelope == 0.0)
    {
        // It stays at 0; only the switch to release and the hold count move.
        if (previousAttacking)
        {
            attacking = previousAttacking = false;
            activeCoefficient = releaseCoefficient;
            holdCounter = holdSamples;
        }

        if (holdCounter > 0 && holdSamples >= 1)
            holdCounter -= std::min (holdCounter, remaining);

        return;
    }

    // From here the envelope moves towards 0 without reaching the other side, so the
    // phase stays, the hold counts down, then each sample keeps 1 - coefficient of it.
    if (holdCounter > 0 && holdSamples >= 1)
    {
        const auto held = std::min (holdCounter, remaining);
        holdCounter -= held;
        remaining -= held;
    }

    if (remaining > 0)
    {
        // Quiet sub-blocks come one after another with the same length and coefficient.
        if (activeCoefficient != decayCoefficient || remaining != decaySteps)
        {
            decayCoefficient = activeCoefficient;
            decaySteps = remaining;
            decayFactor = std::pow (1.0 - activeCoefficient, (double) remaining);
        }

        envelope *= decayFactor;
    }

    // Monotonic: the last value is the extreme one not yet seen.
    result = compressing ? std::min (result, envelope) : std::max (result, envelope);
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
    updateQuietLevel (threshold.load());

    // Peak level: the larger magnitude of the first two channels.
    const auto numChannels = std::min<size_t> (sideChain.getNumChannels(), 2);
    auto* level = workBuffer.getWritePointer (0);

    auto result = 0.0;
    const auto total = sideChain.getNumSamples();

    for (size_t start = 0; start < total; start += chunkLength)
    {
        const auto numSamples = (int) std::min (chunkLength, total - start);
        auto loudest = 0.0f;

        if (numChannels == 0)
            juce::FloatVectorOperations::clear (level, numSamples);
        else
            loudest = kernels::peakLevel (sideChain.getChannelPointer (0) + start,
                                          numChannels > 1 ? sideChain.getChannelPointer (1) + start : nullptr,
                                          level, numSamples, 200.0f);

        const auto quiet = loudest < quietLevel && detectorState[0] <= 100.0f;

        if (quiet || ! computeTargets (numSamples, slope))
        {
            followZeroTargets (numSamples, compressing, result);
            continue;
        }

        for (int i = 0; i < numSamples; ++i)
            followTarget ((double) level[i], compressing, result);
    }

    // A side chain that held a sample that was not finite leaves the detector or the
    // envelope so: they start again as prepared, and the block changes nothing.
    if (! (std::isfinite (result) && std::isfinite (envelope) && std::isfinite (detectorState[0])))
    {
        envelope = 1.0;
        holdCounter = 0;
        std::fill (detectorState.begin(), detectorState.end(), 0.0f);
        result = 0.0;
    }

    lastReduction = result;
    return (float) result;
}

} // namespace zarq
