// The whole oversampled chain as the processor drives it, at every oversampling factor and at
// the lowest, a common and the highest host rate.
#include "DspTestSupport.h"

#include "plugin/dsp/ToneEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <complex>
#include <future>
#include <limits>
#include <thread>

using namespace dsptest;

namespace
{
    constexpr double hostRate = 44100.0;
    constexpr int hostBlock = 512;

    const ToneSettings neutral {};
    const ToneSettings full { 100.0f, 100.0f, 1.0f, 10.0f, 30.0f };
    const ToneSettings middle { 50.0f, 60.0f, 0.5f, 5.0f, 15.0f };

    const int allFactors[] { 1, 2, 4, 8, 16 };

    // The rate and factor an engine is prepared with.
    struct Prepared
    {
        double rate = hostRate;
        int factor = (int) Oversampler::defaultFactor;
    };

    juce::AudioBuffer<float> hostSine (int channels, int samples, double frequency, float amplitude, double sampleRate = hostRate)
    {
        // The helpers generate at their own rate; a frequency scaled by that rate over the host's
        // is the same tone at the host rate.
        return sine (channels, samples, frequency * rate / sampleRate, amplitude);
    }

    juce::AudioBuffer<float> run (ToneEngine& engine, const juce::AudioBuffer<float>& input, int blockLength = hostBlock)
    {
        auto output = input;
        processInBlocks (output, [&] (auto& block) { engine.process (block); }, blockLength);
        return output;
    }

    ToneEngine preparedEngine (const ToneSettings& settings, int channels, Prepared setup = {})
    {
        ToneEngine engine;
        engine.setTargets (settings);
        engine.prepare (setup.rate, hostBlock, channels, setup.factor);
        engine.setTargets (settings);
        return engine;
    }

    // Prepared twice around a block of silence, so that every ramp, the Ignite shelf's
    // included, is at rest at the settings.
    ToneEngine settledEngine (const ToneSettings& settings, int channels, Prepared setup = {})
    {
        auto engine = preparedEngine (settings, channels, setup);

        juce::AudioBuffer<float> silence (channels, hostBlock);
        silence.clear();
        run (engine, silence);

        engine.prepare (setup.rate, hostBlock, channels, setup.factor);
        engine.setTargets (settings);
        return engine;
    }

    class ToneEngineAt : public ::testing::TestWithParam<std::tuple<int, double>>
    {
    protected:
        Prepared prepared() const { return { std::get<1> (GetParam()), std::get<0> (GetParam()) }; }
        double sampleRate() const { return prepared().rate; }
        int factor() const { return prepared().factor; }
    };
}

TEST_P (ToneEngineAt, PreparesTheFactorAndReportsItsLatency)
{
    EXPECT_EQ (ToneEngine().getLatencyInSamples(), 0.0f);

    for (const auto channels : { 1, 2 })
    {
        for (const auto block : { 512, 64 })
        {
            ToneEngine engine;
            engine.prepare (sampleRate(), block, channels, factor());
            EXPECT_EQ (engine.getFactor(), factor());

            // JUCE counts 2x stages.
            const juce::dsp::Oversampling<float> reference ((size_t) channels, (size_t) std::log2 (factor()),
                                                            juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
            EXPECT_EQ (engine.getLatencyInSamples(), reference.getLatencyInSamples());

            if (factor() == 1)
                EXPECT_EQ (engine.getLatencyInSamples(), 0.0f);
            else
                EXPECT_NE (engine.getLatencyInSamples(), std::floor (engine.getLatencyInSamples()));
        }
    }
}

TEST (ToneEngine, PreparesFourTimesByDefault)
{
    ToneEngine engine;
    EXPECT_EQ (engine.getFactor(), 4);
    engine.prepare (hostRate, hostBlock, 2, 8);
    engine.prepare (hostRate, hostBlock, 2);
    EXPECT_EQ (engine.getFactor(), 4);

    juce::dsp::Oversampling<float> reference (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    EXPECT_EQ (engine.getLatencyInSamples(), reference.getLatencyInSamples());
}

// At neutral settings only Heat's fixed 0.96 and the filters' gentle edges remain: a tone well
// below every corner, which stop below the oversampled Nyquist frequency at low rates.
TEST_P (ToneEngineAt, NeutralSettingsLowerTheLevelByHeatsFixedScale)
{
    auto engine = preparedEngine (neutral, 2, prepared());
    const auto frequency = sampleRate() < 20000.0 ? 200.0 : 1000.0;
    const auto input = hostSine (2, 3 * window, frequency, 0.25f, sampleRate());
    const auto output = run (engine, input);

    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (tailGainDb (input, output, c), 20.0f * std::log10 (0.96f), 0.02f) << "channel " << c;
}

TEST_P (ToneEngineAt, PreparingAgainStartsFromTheSameState)
{
    auto engine = preparedEngine (middle, 2, prepared());
    const auto input = noise (2, 4 * hostBlock, 0.5f);

    run (engine, input); // leaves filters, envelopes and ramps somewhere

    engine.prepare (sampleRate(), hostBlock, 2, factor());
    engine.setTargets (middle);
    const auto first = run (engine, input);

    engine.prepare (sampleRate(), hostBlock, 2, factor());
    engine.setTargets (middle);
    const auto second = run (engine, input);

    EXPECT_TRUE (samplesMatch (second, first));
}

// The processor prepares again when the user picks another factor: nothing of the last one
// (its stages' state, its buffer's size, its rates) may remain, so the engine sounds as one
// prepared again at the same factor.
TEST_P (ToneEngineAt, PreparedFromAnotherFactorSoundsAsFromTheSame)
{
    const auto input = noise (2, 4 * hostBlock, 0.5f);

    const auto afterPreparing = [&] (int previous)
    {
        auto engine = preparedEngine (middle, 2, { sampleRate(), previous });
        run (engine, input);

        engine.prepare (sampleRate(), hostBlock, 2, factor());
        engine.setTargets (middle);
        EXPECT_EQ (engine.getFactor(), factor());
        return run (engine, input);
    };

    const auto expected = afterPreparing (factor());
    for (const auto previous : allFactors)
        EXPECT_TRUE (samplesMatch (afterPreparing (previous), expected)) << "after x" << previous;
}

// With every ramp at rest, how the host slices the audio does not change it, but for the
// oversampler and the top-end filter flushing near-zero state (below 1e-8) once per block.
// (While the Ignite shelf's gain moves it does: that one ramp serves both channels in block
// order.)
TEST_P (ToneEngineAt, BlockSizesDoNotChangeTheOutput)
{
    const auto input = noise (2, 8 * hostBlock, 0.5f);

    auto whole = settledEngine (middle, 2, prepared());
    const auto reference = run (whole, input);

    for (const auto blockLength : { 1, 100, 311 })
    {
        auto sliced = settledEngine (middle, 2, prepared());
        const auto output = run (sliced, input, blockLength);

        EXPECT_TRUE (samplesMatch (output, reference, 1.0e-7f)) << "blocks of " << blockLength;
    }
}

// A host that hands over more than it announced gets the same as from announced-size blocks.
TEST_P (ToneEngineAt, OversizedBlockIsProcessedInPreparedSlices)
{
    const auto input = noise (2, 3 * hostBlock + 17, 0.5f);

    auto announced = preparedEngine (middle, 2, prepared());
    const auto reference = run (announced, input);

    auto oversized = preparedEngine (middle, 2, prepared());
    const auto output = run (oversized, input, input.getNumSamples());

    EXPECT_TRUE (samplesMatch (output, reference));
}

TEST_P (ToneEngineAt, SilentChannelStaysSilent)
{
    auto engine = preparedEngine (full, 2, prepared());
    auto input = noise (2, 4 * hostBlock, 0.5f);
    input.clear (1, 0, input.getNumSamples());

    const auto output = run (engine, input);

    EXPECT_EQ (output.getMagnitude (1, 0, output.getNumSamples()), 0.0f);
    EXPECT_GT (output.getMagnitude (0, 0, output.getNumSamples()), 0.0f);
}

// The limiter holds 0.96 before Punch, which adds at most 2.4 times; the down-sampler's
// ripple comes on top.
TEST_P (ToneEngineAt, HotInputAtFullSettingsStaysFiniteAndBounded)
{
    for (const auto channels : { 1, 2 })
    {
        auto engine = preparedEngine (full, channels, prepared());
        const auto output = run (engine, noise (channels, 8 * hostBlock, 8.0f));

        EXPECT_TRUE (allFinite (output)) << channels << " channels";
        EXPECT_LT (peak (output), 0.96f * 2.4f * 1.2f) << channels << " channels";
    }
}

// After construction the Weight, Ignite, Punch and Heat ramps start from zero (Heat's drive
// included, which divides) and rise to their first targets.
TEST_P (ToneEngineAt, FreshEngineRampsUpFromZeroCleanly)
{
    for (const auto& settings : { neutral, full })
    {
        ToneEngine engine;
        engine.prepare (sampleRate(), hostBlock, 2, factor());
        engine.setTargets (settings);

        const auto output = run (engine, noise (2, 2 * hostBlock, 0.5f));
        EXPECT_TRUE (allFinite (output));
        EXPECT_GT (peak (output), 0.1f);
    }
}

// A stereo engine also serves a mono block, and its first channel sounds as a mono engine's.
TEST_P (ToneEngineAt, MonoBlockOnStereoEngineMatchesMonoEngine)
{
    const auto input = noise (1, 4 * hostBlock, 0.5f);

    auto mono = preparedEngine (middle, 1, prepared());
    auto stereo = preparedEngine (middle, 2, prepared());
    const auto monoOutput = run (mono, input);
    const auto stereoOutput = run (stereo, input);

    EXPECT_TRUE (samplesMatch (stereoOutput, monoOutput));
}

// Whatever reaches the engine, a sample that is not a finite number or one so large that a
// follower's square overflows, the damaged block comes out silent, and from the next block on
// the engine sounds exactly as one that had met only silence until then.
TEST_P (ToneEngineAt, DamageEndsWithTheBlockThatBroughtIt)
{
    const float damages[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1.0e30f };
    for (const auto& settings : { middle, full })
        for (const auto channels : { 1, 2 })
            for (const auto damage : damages)
            {
                auto damaged = settledEngine (settings, channels, prepared());
                auto untouched = settledEngine (settings, channels, prepared());

                run (damaged, noise (channels, 3 * hostBlock, 0.5f, 3));
                auto hit = noise (channels, hostBlock, 0.5f, 4);
                hit.setSample (0, hostBlock / 2, damage);
                const auto hitOutput = run (damaged, hit);
                EXPECT_EQ (hitOutput.getMagnitude (0, hostBlock), 0.0f) << damage << ", " << channels << " ch";

                juce::AudioBuffer<float> silence (channels, 4 * hostBlock);
                silence.clear();
                run (untouched, silence);

                const auto after = noise (channels, 4 * hostBlock, 0.5f, 5);
                EXPECT_TRUE (samplesMatch (run (damaged, after), run (untouched, after))) << damage << ", " << channels << " ch";
            }
}

// After loud material, silence brings the chain to rest within a few seconds; it then skips
// the blocks, and wakes exactly as an engine that had met only silence.
TEST_P (ToneEngineAt, ComesToRestInSilenceAndWakesAsFromSilence)
{
    for (const auto channels : { 1, 2 })
    {
        auto resting = settledEngine (full, channels, prepared());
        auto untouched = settledEngine (full, channels, prepared());
        run (resting, noise (channels, 4 * hostBlock, 0.8f, 6));

        juce::AudioBuffer<float> silence (channels, hostBlock);
        silence.clear();
        const auto limit = (int) (10.0 * sampleRate() / hostBlock);
        int blocks = 0;
        for (; blocks < limit && ! resting.restsOnSilence ((size_t) channels); ++blocks)
            run (resting, silence);

        ASSERT_LT (blocks, limit) << channels << " ch";
        EXPECT_TRUE (resting.isResting());
        for (int i = 0; i < 4 + blocks; ++i) // as long as the other ran, so that its ramps stand where the other's do
            run (untouched, silence);

        const auto after = noise (channels, 4 * hostBlock, 0.5f, 7);
        EXPECT_TRUE (samplesMatch (run (resting, after), run (untouched, after))) << channels << " ch";
        EXPECT_FALSE (resting.isResting());
    }
}

INSTANTIATE_TEST_SUITE_P (FactorsAndRates, ToneEngineAt,
                          ::testing::Combine (::testing::ValuesIn (allFactors), ::testing::Values (8000.0, hostRate, 384000.0)),
                          [] (const ::testing::TestParamInfo<ToneEngineAt::ParamType>& testCase)
                          {
                              return "x" + std::to_string (std::get<0> (testCase.param)) + "At"
                                   + std::to_string ((int) std::get<1> (testCase.param));
                          });

namespace
{
    // The share of the output's power that lies off the harmonics of a tone at full Heat, in
    // dB: the harmonics above half the host rate that the oversampling failed to remove,
    // folded back into the band. The tone sits on a bin of the analysis, so that the steady
    // output repeats with the analysed length and every harmonic and every alias of one falls
    // on a bin; an odd bin puts no alias of a low harmonic on a harmonic's bin.
    double offHarmonicPowerDb (int factor)
    {
        constexpr int length = 8192;
        constexpr int bin = 2043; // 11 kHz at 44.1 kHz

        ToneSettings heatOnly;
        heatOnly.heat = 30.0f;
        auto engine = settledEngine (heatOnly, 1, { hostRate, factor });

        const auto input = hostSine (1, 4 * length, bin * hostRate / length, 0.5f);
        const auto output = run (engine, input);
        const auto* y = output.getReadPointer (0, 3 * length);

        double meanSquare = 0.0;
        for (int n = 0; n < length; ++n)
            meanSquare += (double) y[n] * y[n] / length;

        double harmonics = 0.0;
        for (int k = bin; k < length / 2; k += bin)
        {
            std::complex<double> sum;
            for (int n = 0; n < length; ++n)
                sum += (double) y[n] * std::polar (1.0, -juce::MathConstants<double>::twoPi * (double) k * n / length);
            harmonics += 2.0 * std::norm (sum) / ((double) length * length);
        }

        return 10.0 * std::log10 (std::max (1.0 - harmonics / meanSquare, 1.0e-20));
    }

    class ToneEngineAliasing : public ::testing::TestWithParam<std::pair<int, int>>
    {
    };
}

// An 11 kHz tone, whose Heat harmonics from the third on lie above half the host rate: each
// higher factor keeps more of them from folding back. (What is left at 8x, near -120 dB, no
// longer falls at 16x.)
TEST_P (ToneEngineAliasing, HigherFactorAliasesLessAtFullHeat)
{
    const auto [lower, higher] = GetParam();
    const auto atLower = offHarmonicPowerDb (lower);
    const auto atHigher = offHarmonicPowerDb (higher);

    EXPECT_LT (atHigher, atLower - 10.0) << "x" << lower << " " << atLower << " dB, x" << higher << " " << atHigher << " dB";
}

INSTANTIATE_TEST_SUITE_P (FactorPairs, ToneEngineAliasing,
                          ::testing::Values (std::pair { 1, 2 }, std::pair { 2, 4 }, std::pair { 4, 8 }),
                          [] (const ::testing::TestParamInfo<std::pair<int, int>>& testCase)
                          { return "x" + std::to_string (testCase.param.first) + "ToX" + std::to_string (testCase.param.second); });

// A host may hand over a block without channels; the engine leaves it, and its state, alone.
TEST (ToneEngine, BlockWithoutChannelsChangesNothing)
{
    auto engine = preparedEngine (middle, 2);
    auto untouched = preparedEngine (middle, 2);

    juce::dsp::AudioBlock<float> empty (static_cast<float* const*> (nullptr), 0, hostBlock);
    engine.process (empty);

    const auto input = noise (2, 2 * hostBlock, 0.5f);
    EXPECT_TRUE (samplesMatch (run (engine, input), run (untouched, input)));
}

// Hosts must prepare before they process, but some do not after a failed prepare: an engine
// that was never prepared returns silence at once rather than hang the audio thread.
TEST (ToneEngine, UnpreparedEngineReturnsSilenceAtOnce)
{
    for (const auto channels : { 1, 2 })
    {
        std::packaged_task<juce::AudioBuffer<float>()> processUnprepared ([channels] {
            ToneEngine engine;
            engine.setTargets (middle);
            return run (engine, noise (channels, 3 * hostBlock, 0.5f));
        });
        auto result = processUnprepared.get_future();
        std::thread (std::move (processUnprepared)).detach();
        ASSERT_EQ (result.wait_for (std::chrono::seconds (10)), std::future_status::ready) << "process() did not return";
        const auto output = result.get();
        EXPECT_EQ (output.getMagnitude (0, output.getNumSamples()), 0.0f);
    }
}
