#include "plugin/dsp/ToneEngine.h"

#include "plugin/ParameterPointers.h"
#include "plugin/dsp/NonFinite.h"

#include <algorithm>

void ToneEngine::prepare (double hostSampleRate, int maxBlockSize, int numChannels, int factor)
{
    jassert (hostSampleRate > 0.0 && maxBlockSize > 0);
    jassert (numChannels == 1 || numChannels == 2); // the stages keep state for two channels

    oversampler.prepare ((size_t) maxBlockSize, (size_t) numChannels, (size_t) factor);
    maxHostBlockSize = (size_t) maxBlockSize;
    preparedChannels = (size_t) numChannels;

    // The oversampler's, which falls back to its default for a factor it does not offer.
    const auto stageFactor = getFactor();
    const auto fs = stageFactor * hostSampleRate;
    const auto stageBlockSize = stageFactor * maxBlockSize;

    igniteFirst.prepare (fs, stageBlockSize, numChannels);
    igniteSecond.prepare (fs, stageBlockSize, numChannels);
    punch.prepare (fs, stageBlockSize, numChannels);
    air.prepare (fs, stageBlockSize, numChannels);
    topEndFilter.prepare (fs, stageBlockSize, numChannels);
    weight.prepare (fs, stageBlockSize, numChannels);
    heat.prepare (fs, stageBlockSize, numChannels);
}

void ToneEngine::bindParameters (const ParameterPointers& pointers) noexcept
{
    parameters = &pointers;
}

void ToneEngine::updateParameters() noexcept
{
    jassert (parameters != nullptr);

    setTargets ({ ParameterPointers::read (*parameters->body),
                  ParameterPointers::read (*parameters->main),
                  ParameterPointers::read (*parameters->punch),
                  ParameterPointers::read (*parameters->air),
                  ParameterPointers::read (*parameters->clipDrive) });
}

void ToneEngine::setTargets (const ToneSettings& settings) noexcept
{
    weight.setTargets (settings.weight);

    // The first Ignite stage covers the lower half of the range and owns the shelf (up to
    // +2 dB); the second joins over the upper half and keeps its shelf flat.
    const auto ignite = settings.ignite;
    igniteFirst.setAmount (juce::jlimit (0.0f, 100.0f, 2.0f * ignite));
    igniteFirst.shelfGainDb.setTargetValue (2.0f * ignite * 0.01f);
    igniteSecond.setAmount (juce::jlimit (0.0f, 100.0f, (ignite - 50.0f) * 100.0f / 50.0f));

    punch.setTargets (settings.punch);
    air.setTargets (settings.air);
    heat.setTargets (settings.heat);
    topEndFilter.setHeat (settings.heat);
}

void ToneEngine::process (juce::dsp::AudioBlock<float>& hostBlock) noexcept
{
    jassert (hostBlock.getNumChannels() <= preparedChannels);

    // Never prepared: there is no buffer to oversample into, and no slice length to step by.
    if (maxHostBlockSize == 0)
    {
        hostBlock.clear();
        return;
    }

    if (hostBlock.getNumChannels() == 0)
        return; // the oversampler takes one or two channels

    resting = false;

    juce::ScopedNoDenormals noDenormals;

    // The oversampler's buffers only hold the block size announced at preparation; a host that
    // exceeds it still gets every sample processed.
    const auto numSamples = hostBlock.getNumSamples();

    for (size_t start = 0; start < numSamples; start += maxHostBlockSize)
    {
        auto slice = hostBlock.getSubBlock (start, std::min (maxHostBlockSize, numSamples - start));
        processSlice (slice);
    }
}

void ToneEngine::processSlice (juce::dsp::AudioBlock<float>& hostSlice) noexcept
{
    auto block = oversampler.processUp (hostSlice);

    weight.process (block);
    igniteFirst.process (block);
    igniteSecond.process (block);
    heat.process (block);
    air.process (block, topEndFilter); // the top-end filter shares the Air crossover's loop
    applyOutputLimiter (block);
    punch.process (block);

    oversampler.processDown (hostSlice);

    // Input that is finite but beyond what the arithmetic holds (a follower squares it) would
    // otherwise leave a state infinite for good: a follower stuck there, or a filter ringing
    // with it. The oversampler's state shows in its output.
    bool damaged = ! hasFiniteState();
    for (size_t channel = 0; channel < hostSlice.getNumChannels(); ++channel)
        damaged = damaged || ! nonFinite::noneIn (hostSlice.getChannelPointer (channel), hostSlice.getNumSamples());

    if (damaged)
    {
        clearState();
        hostSlice.clear();
    }
}

bool ToneEngine::hasFiniteState() const noexcept
{
    return weight.hasFiniteState() && igniteFirst.hasFiniteState() && igniteSecond.hasFiniteState()
        && topEndFilter.hasFiniteState() && air.hasFiniteState() && punch.hasFiniteState();
}

void ToneEngine::clearState() noexcept
{
    oversampler.reset();
    igniteFirst.reset();
    igniteSecond.reset();
    punch.reset();
    air.reset();
    topEndFilter.reset();
    weight.reset();
}

void ToneEngine::settle() noexcept
{
    weight.settle();
    igniteFirst.settle();
    igniteSecond.settle();
    heat.settle();
    air.settle();
    punch.settle();
}

bool ToneEngine::isGliding (size_t numChannels) const noexcept
{
    return weight.isGliding (numChannels) || igniteFirst.isGliding (numChannels) || igniteSecond.isGliding (numChannels)
        || heat.isGliding (numChannels) || air.isGliding (numChannels) || punch.isGliding (numChannels);
}

bool ToneEngine::isAtRest (size_t numChannels) const noexcept
{
    return oversampler.hasNegligibleState() && weight.isAtRest (numChannels) && igniteFirst.isAtRest (numChannels)
        && igniteSecond.isAtRest (numChannels) && heat.isAtRest (numChannels) && topEndFilter.isAtRest()
        && air.isAtRest (numChannels) && punch.isAtRest (numChannels);
}

bool ToneEngine::restsOnSilence (size_t numChannels) noexcept
{
    // A block of fewer channels would leave the others' state and ramps as they are.
    if (maxHostBlockSize == 0 || numChannels != preparedChannels || isGliding (numChannels))
        return resting = false;

    if (! resting && isAtRest (numChannels))
    {
        clearState();
        resting = true;
    }

    return resting;
}

float ToneEngine::getLatencyInSamples() const noexcept
{
    return oversampler.latency();
}
