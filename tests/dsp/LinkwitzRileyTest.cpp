// The chunked Linkwitz-Riley filter gives JUCE's output to the bit, one channel or two.
#include "DspTestSupport.h"

#include "plugin/dsp/LinkwitzRiley.h"

#include <gtest/gtest.h>

using namespace dsptest;

namespace
{
    // JUCE's filter sample by sample: filter c in state slot c, as the stages used it.
    struct JuceBands
    {
        // Each filter is prepared for the full channel count although it serves one channel,
        // because filter c keeps its state in slot c: filter 1 needs a second slot. With one
        // channel, filter 1 is prepared but never run.
        JuceBands (int channels, float cutoff)
        {
            for (auto& filter : filters)
            {
                filter.prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
                filter.setCutoffFrequency (cutoff);
            }
        }

        // low and high need at least the input's channels and samples. State carries on from one
        // call to the next, so a fresh JuceBands is needed for each comparison.
        void split (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& low, juce::AudioBuffer<float>& high)
        {
            for (int c = 0; c < input.getNumChannels(); ++c)
            {
                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    float lowSample, highSample;
                    filters[(size_t) c].processSample (c, input.getSample (c, i), lowSample, highSample);
                    low.setSample (c, i, lowSample);
                    high.setSample (c, i, highSample);
                }
            }
        }

        std::array<juce::dsp::LinkwitzRileyFilter<float>, 2> filters;
    };

    // Runs process (pointers, length) over the buffer in uneven chunks.
    template <typename Process>
    void inChunks (int samples, Process&& process)
    {
        // The fixed seed makes the chunks the same in every run. nextInt gives 0 up to chunkSize -
        // 1, so a length lies between 1 and chunkSize, and the last one is cut so that the chunks
        // add up to exactly the number of samples.
        juce::Random lengths (3);
        for (int start = 0; start < samples;)
        {
            const auto length = std::min (1 + lengths.nextInt ((int) chunks::chunkSize), samples - start);
            process (start, (size_t) length);
            start += length;
        }
    }

    // Clamps the channel, so that a mono buffer still fills an array of two pointers; the second
    // then repeats the first.
    float* pointersAt (juce::AudioBuffer<float>& buffer, int channel, int start)
    {
        return buffer.getWritePointer (std::min (channel, buffer.getNumChannels() - 1), start);
    }
}

TEST (LinkwitzRiley, SplitMatchesJuceToTheBit)
{
    for (const auto channels : { 1, 2 })
    {
        const auto input = noise (channels, 3000, 0.7f);
        juce::AudioBuffer<float> expectedLow (channels, 3000), expectedHigh (channels, 3000);
        JuceBands (channels, 8000.0f).split (input, expectedLow, expectedHigh);

        // Prepared once, before the chunks: state has to carry across the chunk borders for the
        // result to equal one continuous run.
        LinkwitzRiley filter;
        filter.prepare (rate, 8000.0f);
        auto in = input;
        // Two channels even for mono input, because the loop below asks for a write pointer to
        // channel 1 in either case.
        juce::AudioBuffer<float> low (2, 3000), high (2, 3000);

        inChunks (3000, [&] (int start, size_t n)
        {
            float* source[2] { pointersAt (in, 0, start), pointersAt (in, 1, start) };
            float* lows[2] { low.getWritePointer (0, start), low.getWritePointer (1, start) };
            float* highs[2] { high.getWritePointer (0, start), high.getWritePointer (1, start) };
            filter.split (source, lows, highs, (size_t) channels, n);
        });

        // Drops the spare channel of a mono run and keeps the contents (the last argument), so
        // that the shapes agree before comparing.
        low.setSize (channels, 3000, true);
        high.setSize (channels, 3000, true);
        // With no tolerance given, samplesMatch asks for equal values.
        EXPECT_TRUE (samplesMatch (low, expectedLow)) << channels << " channels";
        EXPECT_TRUE (samplesMatch (high, expectedHigh)) << channels << " channels";
    }
}

// A low-pass run straight into a crossover: both as JUCE's filters would give them, the
// low-pass with its once-per-block rounding of tiny state.
TEST (LinkwitzRiley, LowPassThenSplitMatchesJuceToTheBit)
{
    for (const auto channels : { 1, 2 })
    {
        const auto input = noise (channels, 3000, 0.7f);

        // The reference takes all 3000 samples as a single block, which is why the prepared block
        // size is 3000 here.
        juce::dsp::LinkwitzRileyFilter<float> juceLowPass;
        juceLowPass.prepare ({ rate, 3000, (juce::uint32) channels });
        juceLowPass.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
        juceLowPass.setCutoffFrequency (18000.0f);
        auto expectedFiltered = input;
        juce::dsp::AudioBlock<float> whole (expectedFiltered);
        // Replaces the samples in expectedFiltered, so it has to come before the split that reads
        // them.
        juceLowPass.process (juce::dsp::ProcessContextReplacing<float> (whole));
        juce::AudioBuffer<float> expectedLow (channels, 3000), expectedHigh (channels, 3000);
        JuceBands (channels, 8000.0f).split (expectedFiltered, expectedLow, expectedHigh);

        LinkwitzRiley lowPass, crossover;
        lowPass.prepare (rate, 18000.0f);
        crossover.prepare (rate, 8000.0f);
        // Holds the input at first and the low-passed signal afterwards, since lowPassThenSplit
        // filters in place. That lets the intermediate signal be checked along with the two bands.
        auto filtered = input;
        juce::AudioBuffer<float> low (2, 3000), high (2, 3000);

        inChunks (3000, [&] (int start, size_t n)
        {
            float* samples[2] { pointersAt (filtered, 0, start), pointersAt (filtered, 1, start) };
            float* lows[2] { low.getWritePointer (0, start), low.getWritePointer (1, start) };
            float* highs[2] { high.getWritePointer (0, start), high.getWritePointer (1, start) };
            // The crossover takes part only as an argument, yet its state advances with every
            // chunk just as the low-pass's does.
            lowPass.lowPassThenSplit (crossover, samples, lows, highs, (size_t) channels, n);
        });
        // Once, after the last chunk: the reference saw one block, so rounding after each chunk
        // would round the state more often than JUCE does.
        lowPass.snapToZero();

        low.setSize (channels, 3000, true);
        high.setSize (channels, 3000, true);
        EXPECT_TRUE (samplesMatch (filtered, expectedFiltered)) << channels << " channels";
        EXPECT_TRUE (samplesMatch (low, expectedLow)) << channels << " channels";
        EXPECT_TRUE (samplesMatch (high, expectedHigh)) << channels << " channels";
    }
}
