/*
 * Delays channels through a ring: a block is written at writePosition, then as many samples are
 * read back from delay samples earlier, over the input.
 */
#include "plugin/dsp/BlockDelay.h"

void BlockDelay::prepare (int numChannels, int maxBlockSize, int delaySamples)
{
    delay = delaySamples;
    // With a delay of 3 and blocks of 4 the ring holds 7: writing 0 .. 3 leaves 4, 5, 6 to be
    // read, then 0. A longer block would overwrite samples still to be read.
    memory.setSize (numChannels, delaySamples + maxBlockSize);
    memory.clear();
    writePosition = 0;
}

void BlockDelay::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const auto length = memory.getNumSamples();

    // Copies n samples between the ring, from position, and a straight run, wrapping once.
    const auto ringCopy = [length] (float* ring, int position, float* run, int n, bool intoRing)
    {
        const auto first = juce::jmin (n, length - position);
        const auto copy = [intoRing] (float* a, float* b, int count)
        {
            if (intoRing)
                juce::FloatVectorOperations::copy (a, b, count);
            else
                juce::FloatVectorOperations::copy (b, a, count);
        };
        copy (ring + position, run, first);
        copy (ring, run + first, n - first);
    };

    // Adding length keeps the left side of % from going negative.
    const auto readPosition = (writePosition - delay + length) % length;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* ring = memory.getWritePointer (c);
        auto* samples = buffer.getWritePointer (c);
        // The write comes first because a delay shorter than the block reads back samples of this
        // same block.
        ringCopy (ring, writePosition, samples, numSamples, true);
        ringCopy (ring, readPosition, samples, numSamples, false);
    }

    writePosition = (writePosition + numSamples) % length;
}
