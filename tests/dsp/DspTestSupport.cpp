/*
 * Makes test signals, runs them through a stage block by block, and measures what comes out. A
 * typical test builds an input with sine or noise, hands it to runSettled, and compares the
 * returned copy with the untouched input through tailGainDb or samplesMatch. The functions keep no
 * state between calls; what carries over from block to block lives in the stage behind the handle.
 */
#include "DspTestSupport.h"

#include "ProcessorHelpers.h"

#include <cmath>

namespace dsptest
{
    juce::AudioBuffer<float> sine (int channels, int samples, double frequency, double amplitude, double sampleRate)
    {
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int i = 0; i < samples; ++i)
        {
            // The phase is computed afresh from the index in double precision, so no rounding
            // error builds up over a long signal.
            const auto value = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, value);
        }

        return buffer;
    }

    juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, juce::int64 seed)
    {
        return zephintest::noise (channels, samples, amplitude, (int) seed);
    }

    float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
    {
        // end is exclusive, while getRMSLevel takes a length.
        return buffer.getRMSLevel (channel, start, end - start);
    }

    float tailGainDb (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int channel)
    {
        const auto end = input.getNumSamples();
        // Needs at least window samples; with 3 * window (52920) the measurement starts at 35280,
        // leaving the first two windows for settling.
        const auto start = end - window;
        return 20.0f * std::log10 (rms (output, channel, start, end) / rms (input, channel, start, end));
    }

    float largestStep (const juce::AudioBuffer<float>& buffer, int channel)
    {
        const auto* x = buffer.getReadPointer (channel);
        float largest = 0.0f;

        for (int i = 1; i < buffer.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (x[i] - x[i - 1]));

        return largest;
    }

    float peak (const juce::AudioBuffer<float>& buffer)
    {
        return buffer.getMagnitude (0, buffer.getNumSamples());
    }

    ::testing::AssertionResult samplesMatch (const juce::AudioBuffer<float>& actual,
                                             const juce::AudioBuffer<float>& expected,
                                             float tolerance)
    {
        // The bounds come from expected, so actual must be at least as large. The negated <= makes
        // a NaN difference count as a mismatch, which a plain > would let pass.
        for (int c = 0; c < expected.getNumChannels(); ++c)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                if (! (std::abs (actual.getSample (c, i) - expected.getSample (c, i)) <= tolerance))
                    return ::testing::AssertionFailure() << "channel " << c << " sample " << i << ": "
                                                         << actual.getSample (c, i) << " instead of "
                                                         << expected.getSample (c, i);

        return ::testing::AssertionSuccess();
    }

    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;

        return true;
    }

    void processInBlocks (juce::AudioBuffer<float>& buffer,
                          const std::function<void (juce::dsp::AudioBlock<float>&)>& process,
                          int maxBlock)
    {
        juce::dsp::AudioBlock<float> whole (buffer);

        for (int start = 0; start < buffer.getNumSamples(); start += maxBlock)
        {
            // The last block may be short: 17640 samples in blocks of 512 give 34 full blocks and
            // one of 232.
            const auto length = std::min (maxBlock, buffer.getNumSamples() - start);
            auto block = whole.getSubBlock ((size_t) start, (size_t) length);
            process (block);
        }
    }

    juce::AudioBuffer<float> runSettled (StageHandle& stage, const juce::AudioBuffer<float>& input, float setting, double sampleRate)
    {
        stage.set (setting);
        // The block size prepared for is also processInBlocks' default, so no block exceeds it.
        stage.prepare (sampleRate, blockSize, input.getNumChannels());
        stage.set (setting); // settings that prepare resets rather than keeps

        auto output = input;
        processInBlocks (output, stage.process);
        return output;
    }
}
