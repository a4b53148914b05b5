#pragma once

#include <juce_dsp/juce_dsp.h>

// Replaces every sample by transform (channel, sample), channel after channel and sample after
// sample in order: the stages carry per-channel state from one sample to the next.
template <typename Transform>
void transformEachSample (juce::dsp::AudioBlock<float>& block, Transform&& transform)
{
    const auto numSamples = block.getNumSamples();

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);

        for (size_t i = 0; i < numSamples; ++i)
            samples[i] = transform (channel, samples[i]);
    }
}
