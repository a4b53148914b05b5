// Whatever hosts throw at the processor: every rate and block size, mono and stereo,
// automation on every block and repeated preparations with changing settings.
#include <gtest/gtest.h>

#include "ProcessorHelpers.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
using zephintest::setLayout;

// Loud noise, a quiet tone and stretches of silence, so every stage sees attacks and decays.
void fillInput (juce::AudioBuffer<float>& buffer, juce::int64 position, double rate, juce::Random& random)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto t = (double) (position + i) / rate;
        // Sections last an eighth of a second and repeat every half second: t = 0.3 gives 2.4, so
        // section 2, the loud 60 Hz tone. Section 3 matches no branch below and keeps x at zero,
        // which is the silence.
        const auto section = (int) (t * 8.0) % 4;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            float x = 0.0f;
            // The noise is drawn anew for each channel, so left and right differ here while the
            // tones are identical in both. Its range of -1.5 to 1.5 goes beyond full scale.
            if (section == 0)
                x = 1.5f * (random.nextFloat() * 2.0f - 1.0f);
            else if (section == 1)
                x = 0.001f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * t);
            else if (section == 2)
                x = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * t);
            buffer.setSample (c, i, x);
        }
    }
}

::testing::AssertionResult finiteAndNormal (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample (c, i);
            // Exact zero is classed as FP_ZERO, so silence passes; NaN, infinity and denormals,
            // which can slow processing badly, do not.
            if (! std::isfinite (x) || std::fpclassify (x) == FP_SUBNORMAL)
                return ::testing::AssertionFailure() << "sample " << i << " of channel " << c << " is " << x;
        }
    return ::testing::AssertionSuccess();
}

void automateEverything (PluginProcessor& p, juce::Random& random)
{
    // Values are normalised, so a draw from 0 to 1 can land anywhere in a parameter's range, and
    // switches flip at random too.
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
}

struct Stress : ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P (Stress, EveryBlockSizeAndLayoutGivesFiniteNormalOutput)
{
    const auto rate = GetParam();
    // Seeding from the rate makes each rate's sequence of block lengths, noise and parameter
    // values repeatable when a failure has to be reproduced.
    juce::Random random ((juce::int64) rate);
    for (int channels : { 1, 2 })
    {
        // One instance serves all seven announced sizes, so each later prepareToPlay meets the
        // state and random settings left by the run before it.
        PluginProcessor processor;
        setLayout (processor, channels);
        for (int announced : { 1, 7, 64, 333, 512, 4095, 8192 })
        {
            processor.prepareToPlay (rate, announced);
            // The longest block drawn below is twice the announced size, so 8192 * 2 is just
            // enough for the largest case.
            juce::AudioBuffer<float> buffer (channels, 8192 * 2);
            juce::MidiBuffer midi;
            const auto total = (juce::int64) (rate * 0.25);
            for (juce::int64 position = 0; position < total;)
            {
                // Mostly the announced size, sometimes shorter, now and then longer.
                const auto pick = random.nextInt (10);
                // Six draws in ten use the announced size, three use 1 to announced, and one
                // exceeds it: for 64, between 65 and 128 samples.
                const int length = pick < 6 ? announced : pick < 9 ? 1 + random.nextInt (announced) : announced + 1 + random.nextInt (announced);
                // The block only refers to the buffer's memory, so processing happens in place and
                // the check below reads the processed samples.
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, length);
                fillInput (block, position, rate, random);
                automateEverything (processor, random);
                processor.processBlock (block, midi);
                ASSERT_TRUE (finiteAndNormal (block)) << rate << " Hz, " << channels << " ch, announced " << announced << ", block " << length;
                position += length;
            }
        }
    }
}

// The dry path is delayed by exactly the latency the host is told, at every rate.
TEST_P (Stress, ReportedLatencyIsWhatTheDryPathDelays)
{
    const auto rate = GetParam();
    PluginProcessor processor;
    // Bypass is on before preparation, and the normalised value 1 means fully on.
    processor.treeState.getParameter ("bypassID")->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (rate, 256);
    const auto latency = processor.getLatencySamples();
    ASSERT_GT (latency, 0);

    const int length = (int) rate / 10;
    juce::AudioBuffer<float> input (2, length), output (2, length);
    juce::Random random (1);
    fillInput (input, 0, rate, random);
    // The processor overwrites its block, so the input is kept apart as the reference.
    output.makeCopyOf (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += 256)
    {
        // The last block takes what remains: at 48 kHz, 4800 samples make 18 blocks of 256 and one
        // of 192.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, juce::jmin (256, length - start));
        processor.processBlock (block, midi);
    }
    // The first 20 ms and one more block are left out of the comparison: 960 + 256 = 1216 samples
    // at 48 kHz. The latency must not exceed this, or i - latency would index before the input's
    // start.
    const auto fadeEnd = (int) std::floor (0.02 * rate) + 256;
    for (int c = 0; c < 2; ++c)
        for (int i = fadeEnd; i < length; ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i - latency)) << rate << " Hz, sample " << i;
}

namespace
{
// Test names may not contain a dot, which std::to_string would produce from a double, hence the
// cast.
std::string rateName (const ::testing::TestParamInfo<double>& rate)
{
    return std::to_string ((int) rate.param);
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Rates, Stress,
                          ::testing::Values (8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0,
                                             176400.0, 192000.0, 352800.0, 384000.0),
                          rateName);
