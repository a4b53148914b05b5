#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A whole-sample delay that moves a block at a time: the same output as
// juce::dsp::DelayLine without interpolation, without a call and a wrap-around per sample.
class BlockDelay
{
public:
    // Sizes the memory for blocks of up to maxBlockSize samples and clears it, so the first
    // delaySamples samples out are zeros. Allocates.
    void prepare (int numChannels, int maxBlockSize, int delaySamples);

    // Replaces the first numSamples (at most the prepared block size) of each of the first
    // numChannels channels by the same channel delayed.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    // Forgets what went in: the next delaySamples samples out are zeros. Allocation-free.
    void clear() noexcept { memory.clear(); }

private:
    juce::AudioBuffer<float> memory; // a ring of delay + block size samples per channel
    int delay = 0;
    int writePosition = 0;
};
