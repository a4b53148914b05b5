// Our oversampler against JUCE's with the engine's settings at every factor JUCE offers: the
// same numbers to the bit, up and down, and the same latency; at 1x the samples pass as they
// are. The latency it reports is the delay an impulse shows.
#include "DspTestSupport.h"

#include "plugin/dsp/Oversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace
{
    // What a stretch of material is made of: programme, values around the size at which the
    // filters round their state to zero, values in the denormal range, or silence, which lets
    // the filters' state decay through all of these after signal.
    enum class Material
    {
        // MaterialSource casts a random number from 0 to 3 to this type, so the values have to
        // stay consecutive from 0, and a new one needs a wider draw there.
        programme,
        nearThreshold,
        denormal,
        silence
    };

    // The sign is drawn before the switch whatever the material, so even silence moves the random
    // sequence on. The channel shifts the low tone's phase by one radian, which keeps the channels
    // different beyond their noise.
    float sampleOf (Material material, juce::int64 position, int channel, double rate, juce::Random& random)
    {
        const auto sign = random.nextBool() ? 1.0f : -1.0f;
        switch (material)
        {
            case Material::programme:
            {
                // Time comes from the absolute position, so the tones run on smoothly across
                // blocks of any length.
                const auto t = (double) position / rate;
                return 0.4f * (random.nextFloat() * 2.0f - 1.0f)
                     + (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t + channel)
                                + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 3700.0 * t));
            }
            // The exponent runs from -4 to 4, which spreads the magnitudes from about 6e-10 to
            // 1.6e-7.
            case Material::nearThreshold: return sign * 1.0e-8f * std::exp2 (random.nextFloat() * 8.0f - 4.0f);
            // Starts just under the smallest normal float, about 1.18e-38, and reaches down to the
            // end of the denormal range. While denormals are being flushed, this product becomes
            // zero itself.
            case Material::denormal: return sign * 1.0e-38f * std::exp2 (-random.nextFloat() * 24.0f);
            case Material::silence: return 0.0f;
        }
        return 0.0f;
    }

    // Stretches of a few thousand samples each, so that silence lasts long enough for the state
    // to reach zero.
    struct MaterialSource
    {
        // Source and seed together fix the material: the same seed, rate and block lengths give
        // the same samples again.
        explicit MaterialSource (double sampleRate, juce::int64 seed) : rate (sampleRate), random (seed) {}

        // Writes through the view into the samples behind it. position runs on from call to call,
        // so stretches of material do not depend on how the signal is cut into blocks.
        void fill (const juce::dsp::AudioBlock<float>& block)
        {
            for (size_t i = 0; i < block.getNumSamples(); ++i, ++position)
            {
                // Position 0 qualifies too, so the first stretch is drawn like the others and the
                // member's initial value is never heard. The same material may come up twice in a
                // row, making a longer stretch.
                if (position % 3000 == 0)
                    material = (Material) random.nextInt (4);

                for (size_t c = 0; c < block.getNumChannels(); ++c)
                    block.setSample ((int) c, (int) i, sampleOf (material, position, (int) c, rate, random));
            }
        }

        double rate;
        juce::Random random;
        juce::int64 position = 0;
        Material material = Material::programme;
    };

    ::testing::AssertionResult sameBits (const juce::dsp::AudioBlock<float>& actual, const juce::dsp::AudioBlock<float>& expected)
    {
        // The shapes are compared first, since the loops below index both blocks by the size of
        // the expected one.
        if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
            return ::testing::AssertionFailure() << "block of " << actual.getNumChannels() << " x " << actual.getNumSamples()
                                                 << " instead of " << expected.getNumChannels() << " x " << expected.getNumSamples();

        for (size_t c = 0; c < expected.getNumChannels(); ++c)
            for (size_t i = 0; i < expected.getNumSamples(); ++i)
            {
                const auto a = actual.getSample ((int) c, (int) i);
                const auto e = expected.getSample ((int) c, (int) i);
                // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal, and it
                // accepts a NaN if both sides hold the same one.
                if (std::memcmp (&a, &e, sizeof a) != 0)
                    return ::testing::AssertionFailure() << "channel " << c << " sample " << i << ": " << a << " instead of " << e;
            }

        return ::testing::AssertionSuccess();
    }

    struct Case
    {
        int channels;
        int maxBlock;
        bool flushDenormals; // as the engine runs it
    };

    // Lengths from a single sample to 8192, with 333 as one that is no multiple of a vector width.
    // Each channel count appears both with and without flushing.
    const Case cases[] {
        { 1, 1, false },    { 2, 1, true },     { 1, 64, true },    { 2, 64, false },   { 2, 333, false },
        { 1, 512, false },  { 2, 512, true },   { 2, 4096, false }, { 1, 8192, true },  { 2, 8192, false },
    };

    // JUCE counts 2x stages: 2 ^ stages is the factor.
    size_t stagesOf (size_t factor)
    {
        // Finds the smallest power of two that is not below the factor: 1 gives 0, 8 gives 3 and
        // 16 gives 4.
        size_t stages = 0;
        while (((size_t) 1 << stages) < factor)
            ++stages;
        return stages;
    }

    class OversamplerLikeJuce : public ::testing::TestWithParam<std::tuple<size_t, double>>
    {
    };

    // Includes 1x, which the latency test can check as well; the other two suites list their
    // factors without it.
    const size_t allFactors[] { 1, 2, 4, 8, 16 };
}

// Blocks of every length up to the prepared one, now and then a reset (as the engine's damage
// handling does); the down paths get the same oversampled material, as the stages would leave it.
TEST_P (OversamplerLikeJuce, MatchesJuceToTheBit)
{
    const auto [factor, rate] = GetParam();

    for (const auto& [channels, maxBlock, flushDenormals] : cases)
    {
        // The explicit copies are needed because C++17 does not let a lambda capture structured
        // bindings by reference through its default.
        const auto described = [&, channels = channels, maxBlock = maxBlock]
        { return std::to_string (channels) + " ch, blocks up to " + std::to_string (maxBlock); };

        // The last two arguments choose the highest filter quality and leave the latency
        // fractional, without the extra delay that would round it to whole samples.
        juce::dsp::Oversampling<float> reference ((size_t) channels, stagesOf (factor),
                                                  juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        reference.initProcessing ((size_t) maxBlock);
        Oversampler ours;
        ours.prepare ((size_t) maxBlock, (size_t) channels, factor);
        ASSERT_EQ (ours.getFactor(), factor);
        ASSERT_EQ (ours.latency(), reference.getLatencyInSamples()) << described();

        // Held by pointer so that flushing can be optional and still last to the end of this case.
        // Its destructor restores the previous mode, so the next case starts from a clean setting.
        std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
        if (flushDenormals)
            noDenormals = std::make_unique<juce::ScopedNoDenormals>();

        // The two sources have different seeds, so what goes down is not what came up. The second
        // runs at the oversampled rate, which keeps its tones at 110 and 3700 Hz in real time.
        MaterialSource hostMaterial (rate, (juce::int64) rate + maxBlock);
        MaterialSource oversampledMaterial ((double) factor * rate, (juce::int64) rate + maxBlock + 1);
        juce::Random lengths (maxBlock);
        juce::AudioBuffer<float> input (channels, maxBlock), expectedOutput (channels, maxBlock), output (channels, maxBlock);

        // At least 40000 host samples, and at least six full blocks when those are longer: 49152
        // samples for a maximum of 8192.
        for (int total = 0; total < std::max (40000, 6 * maxBlock);)
        {
            // About one block in four has exactly the prepared length, so that the upper limit is
            // met often; the others range from 1 to maxBlock.
            const auto pick = lengths.nextInt (4);
            const auto length = pick == 0 ? maxBlock : 1 + lengths.nextInt (maxBlock);
            juce::dsp::AudioBlock<float> in = juce::dsp::AudioBlock<float> (input).getSubBlock (0, (size_t) length);
            hostMaterial.fill (in);

            // Both are reset between the same two blocks, or their states would differ from there
            // on. With blocks of one sample this happens about 200 times in a case, with long
            // blocks seldom or not at all.
            if (lengths.nextInt (200) == 0)
            {
                reference.reset();
                ours.reset();
            }

            // Both calls return views of the oversamplers' own buffers, not copies.
            auto expectedUp = reference.processSamplesUp (in);
            auto up = ours.processUp (in);
            ASSERT_TRUE (sameBits (up, expectedUp)) << described() << ", up, block of " << length << " at " << total;

            // The down paths take only a destination and read the oversampled signal from those
            // internal buffers, so writing through the views is how they get their input. The
            // upsampled result has to be compared before this line overwrites it.
            oversampledMaterial.fill (expectedUp);
            up.copyFrom (expectedUp);

            auto expectedOut = juce::dsp::AudioBlock<float> (expectedOutput).getSubBlock (0, (size_t) length);
            auto out = juce::dsp::AudioBlock<float> (output).getSubBlock (0, (size_t) length);
            reference.processSamplesDown (expectedOut);
            ours.processDown (out);
            ASSERT_TRUE (sameBits (out, expectedOut)) << described() << ", down, block of " << length << " at " << total;

            total += length;
        }
    }
}

class OversamplerStages : public ::testing::TestWithParam<size_t>
{
};

// A mono block on a stereo oversampler runs the first channel and leaves the second as it was.
TEST_P (OversamplerStages, MonoBlockKeepsTheSecondChannelsState)
{
    // Three stereo blocks of 256 samples, and a mono block from another seed so that it differs
    // from the stereo material.
    const auto stereo = dsptest::noise (2, 3 * 256, 0.5f, 7);
    const auto mono = dsptest::noise (1, 256, 0.5f, 8);

    Oversampler withMonoBlock, without;
    withMonoBlock.prepare (256, 2, GetParam());
    without.prepare (256, 2, GetParam());

    juce::AudioBuffer<float> outputs[2] { { 2, 256 }, { 2, 256 } };
    // Takes its channel count from the output: a stereo output passes both channels of the source,
    // a mono one only the first.
    auto roundTrip = [] (Oversampler& oversampler, const juce::AudioBuffer<float>& source, int start, juce::AudioBuffer<float>& output)
    {
        const auto in = juce::dsp::AudioBlock<const float> (source).getSubBlock ((size_t) start, 256)
                            .getSubsetChannelBlock (0, (size_t) output.getNumChannels());
        oversampler.processUp (in);
        juce::dsp::AudioBlock<float> out (output);
        oversampler.processDown (out);
    };

    // Two equal blocks first, so that both oversamplers hold the same state, well away from zero,
    // when the mono block arrives.
    for (int start : { 0, 256 })
    {
        roundTrip (withMonoBlock, stereo, start, outputs[0]);
        roundTrip (without, stereo, start, outputs[1]);
    }
    juce::AudioBuffer<float> monoOutput (1, 256);
    // Only this oversampler gets the mono block; the stereo block that follows goes to both and
    // makes any change of state audible.
    roundTrip (withMonoBlock, mono, 0, monoOutput);
    roundTrip (withMonoBlock, stereo, 512, outputs[0]);
    roundTrip (without, stereo, 512, outputs[1]);

    // The first channel has to differ, which proves that the mono block really went through its
    // filters. Without this check, an oversampler that ignored the block would pass.
    EXPECT_FALSE (sameBits (juce::dsp::AudioBlock<float> (outputs[0]).getSingleChannelBlock (0),
                            juce::dsp::AudioBlock<float> (outputs[1]).getSingleChannelBlock (0)));
    EXPECT_TRUE (sameBits (juce::dsp::AudioBlock<float> (outputs[0]).getSingleChannelBlock (1),
                           juce::dsp::AudioBlock<float> (outputs[1]).getSingleChannelBlock (1)));
}

// Before the first prepare, and at 1x, where up and down copy.
TEST (Oversampler, AtOneTimesPassesTheSamplesAsTheyAre)
{
    EXPECT_EQ (Oversampler().latency(), 0.0f);

    for (const auto channels : { 1, 2 })
    {
        Oversampler oversampler;
        oversampler.prepare (300, (size_t) channels, 1);
        EXPECT_EQ (oversampler.getFactor(), 1u);
        EXPECT_EQ (oversampler.latency(), 0.0f);

        auto input = dsptest::noise (channels, 300, 0.5f, 3);
        juce::AudioBuffer<float> output (channels, 300);
        // The full prepared length first, then shorter blocks, for which the returned block has to
        // shrink as well.
        for (const auto length : { 300, 1, 77 })
        {
            const auto in = juce::dsp::AudioBlock<const float> (input).getSubBlock (0, (size_t) length);
            auto up = oversampler.processUp (in);
            EXPECT_TRUE (sameBits (up, juce::dsp::AudioBlock<float> (input).getSubBlock (0, (size_t) length))) << length;

            auto out = juce::dsp::AudioBlock<float> (output).getSubBlock (0, (size_t) length);
            oversampler.processDown (out);
            EXPECT_TRUE (sameBits (out, juce::dsp::AudioBlock<float> (input).getSubBlock (0, (size_t) length))) << length;
        }
        // Noise has just gone through, yet at 1x there is no filter for it to leave a trace in.
        EXPECT_TRUE (oversampler.hasNegligibleState());
    }
}

class OversamplerLatency : public ::testing::TestWithParam<size_t>
{
};

// The delay at low frequencies, where it is the same for every frequency, is the centre of
// the round trip's impulse response: sum (n h[n]) / sum (h[n]). Long enough for the filters'
// ringing to have died away.
TEST_P (OversamplerLatency, IsTheDelayAnImpulseShows)
{
    const auto factor = GetParam();
    constexpr int length = 4096;

    Oversampler oversampler;
    oversampler.prepare (length, 1, factor);

    juce::AudioBuffer<float> impulse (1, length);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    // The impulse has been read completely by the time this returns, so the same buffer can take
    // the response below.
    oversampler.processUp (juce::dsp::AudioBlock<const float> (impulse));
    juce::dsp::AudioBlock<float> response (impulse);
    oversampler.processDown (response);

    // For example, a response of 0.5 at n = 1 and 0.5 at n = 2 has a moment of 1.5 and a sum of 1,
    // a delay of 1.5 samples. Doubles keep rounding small over the 4096 terms.
    double moment = 0.0, sum = 0.0;
    for (int n = 0; n < length; ++n)
    {
        moment += n * (double) impulse.getSample (0, n);
        sum += impulse.getSample (0, n);
    }

    // The sum is the gain at 0 Hz, so this also checks that the round trip keeps the level, and
    // that the division below has a sound divisor.
    EXPECT_NEAR (sum, 1.0, 1.0e-4);
    EXPECT_NEAR (oversampler.latency(), moment / sum, 1.0e-4);
    // Zero latency is expected exactly at 1x and at no other factor.
    EXPECT_EQ (oversampler.latency() == 0.0f, factor == 1);
}

// 1x has to stay out: its output is a plain copy of the input, so the two first channels would
// agree and the EXPECT_FALSE would fail.
INSTANTIATE_TEST_SUITE_P (Factors, OversamplerStages, ::testing::Values<size_t> (2, 4, 8, 16),
                          [] (const ::testing::TestParamInfo<size_t>& factor) { return "x" + std::to_string (factor.param); });

INSTANTIATE_TEST_SUITE_P (Factors, OversamplerLatency, ::testing::ValuesIn (allFactors),
                          [] (const ::testing::TestParamInfo<size_t>& factor) { return "x" + std::to_string (factor.param); });

// 48 tests. Neither oversampler is told the rate; it shapes only the material, through the tones'
// step per sample and the seeds.
INSTANTIATE_TEST_SUITE_P (FactorsAndRates, OversamplerLikeJuce,
                          ::testing::Combine (::testing::Values<size_t> (2, 4, 8, 16),
                                              ::testing::Values (8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0,
                                                                 176400.0, 192000.0, 352800.0, 384000.0)),
                          [] (const ::testing::TestParamInfo<OversamplerLikeJuce::ParamType>& testCase)
                          {
                              // The cast drops the decimals, since a test name cannot hold a
                              // point: x4At44100.
                              return "x" + std::to_string (std::get<0> (testCase.param)) + "At" + std::to_string ((int) std::get<1> (testCase.param));
                          });
