/*
 * Turns the difference between two loudness readings into a gliding gain. Both measuring calls
 * feed the meter and then followMeter, which acts only once the meter has completed a step. The
 * last match is kept even while matching is off, so that setMatching can head for it at once.
 */
#include "plugin/dsp/LoudnessMatch.h"

void LoudnessMatch::prepare (double sampleRate) noexcept
{
    meter.prepare (sampleRate);
    gain.reset (sampleRate, LoudnessMeter::stepSeconds);
    gain.setCurrentAndTargetValue (1.0f);
    matching = false;
    // restart reads the ramp's target, so the ramp must be at unity first.
    restart();
}

void LoudnessMatch::restart() noexcept
{
    meter.reset();
    stepsFollowed = 0;
    // While not matching, the target is 1, so an earlier match is forgotten here.
    matchedGain = gain.getTargetValue();
}

void LoudnessMatch::setMatching (bool shouldMatch) noexcept
{
    matching = shouldMatch;
    gain.setTargetValue (matching ? matchedGain : 1.0f);
}

void LoudnessMatch::measure (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& processed,
                             int numChannels, int numSamples) noexcept
{
    meter.process ({ &dry, &processed }, 2, numChannels, numSamples);
    followMeter();
}

void LoudnessMatch::measureSilence (int numSamples) noexcept
{
    meter.processSilence (numSamples);
    followMeter();
}

void LoudnessMatch::followMeter() noexcept
{
    // Several steps finished in one call are followed once, with the newest loudness.
    if (meter.getSteps() == stepsFollowed)
        return;
    stepsFollowed = meter.getSteps();

    const auto dryLoudness = meter.getLoudness (0);
    const auto processedLoudness = meter.getLoudness (1);
    if (! dryLoudness || ! processedLoudness)
        return;

    // Dry at -20 and processed at -14 LUFS give +6 dB, a gain of about 2.
    matchedGain = juce::Decibels::decibelsToGain (juce::jlimit (-limitDb, limitDb, *processedLoudness - *dryLoudness));
    if (matching)
        gain.setTargetValue (matchedGain);
}

void LoudnessMatch::applyGain (juce::AudioBuffer<float>& dry, int numSamples) noexcept
{
    if (! gain.isSmoothing())
    {
        dry.applyGain (0, numSamples, gain.getTargetValue());
        return;
    }

    auto* const* channels = dry.getArrayOfWritePointers();
    for (int i = 0; i < numSamples; ++i)
    {
        // One ramp value serves all channels of a sample, which keeps their balance.
        const auto g = gain.getNextValue();
        for (int c = 0; c < dry.getNumChannels(); ++c)
            channels[c][i] *= g;
    }
}
