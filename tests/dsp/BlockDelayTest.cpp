// The dry path's block delay gives what JUCE's delay line gives sample by sample.
#include "DspTestSupport.h"

#include "plugin/dsp/BlockDelay.h"

#include <gtest/gtest.h>

using namespace dsptest;

TEST (BlockDelay, MatchesJucesDelayLineForAnyBlockLengths)
{
    for (const auto delay : { 0, 1, 7, 300 })
    {
        for (const auto channels : { 1, 2 })
        {
            constexpr int maxBlock = 64;
            // 2560 samples, far more than the longest delay of 300, so most of the comparison
            // covers delayed signal rather than the initial silence.
            const auto input = noise (channels, 40 * maxBlock, 0.5f);

            juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> line { 4096 };
            line.prepare ({ 48000.0, (juce::uint32) maxBlock, (juce::uint32) channels });
            line.setDelay ((float) delay);
            auto expected = input;
            for (int c = 0; c < channels; ++c)
            {
                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    // Pushing before popping lets a delay of 0 return the sample just written.
                    line.pushSample (c, expected.getSample (c, i));
                    expected.setSample (c, i, line.popSample (c));
                }
            }

            BlockDelay blockDelay;
            blockDelay.prepare (channels, maxBlock, delay);
            auto delayed = input;
            // The delay is the seed, so mono and stereo runs with the same delay are cut into the
            // same blocks.
            juce::Random lengths (delay);
            for (int start = 0; start < input.getNumSamples();)
            {
                // Lengths run from 1 to 64, cut at the end of the input. With a delay of 7 blocks
                // fall on both sides of the delay; with 300 every block is shorter than it.
                const auto length = juce::jmin (1 + lengths.nextInt (maxBlock), input.getNumSamples() - start);
                juce::AudioBuffer<float> block (delayed.getArrayOfWritePointers(), channels, start, length);
                blockDelay.process (block, channels, length);
                start += length;
            }

            // A mismatch does not end the test, so the other delays and channel counts are still
            // tried.
            EXPECT_TRUE (samplesMatch (delayed, expected)) << "delay " << delay << ", " << channels << " channels";
        }
    }
}
