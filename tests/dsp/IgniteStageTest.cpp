// The Ignite stage's level-dependent lift and its high shelf, and the filter behind the shelf.
#include "DspTestSupport.h"

#include "plugin/dsp/IgniteStage.h"

#include <gtest/gtest.h>

using namespace dsptest;

namespace
{
    constexpr int settledLength = 3 * window;

    // An Ignite stage at rest at lift amount `amount` (0 .. 100) and shelf gain `shelfDb`.
    StageHandle igniteAt (float shelfDb)
    {
        return makeHandle<IgniteStage> ([shelfDb] (IgniteStage& stage, float amount)
                                        {
                                            stage.setAmount (amount);
                                            stage.shelfGainDb.setTargetValue (shelfDb);
                                        });
    }

    float ratioDb (float ratio) { return 20.0f * std::log10 (ratio); }

    struct LiftCase
    {
        float rmsDb;
        float expectedGain;
    };

    class IgniteLift : public ::testing::TestWithParam<LiftCase> {};
}

// Full lift (v = 1.5): 1 + 0.6 v^2 = 2.35 below -40 dB RMS, unity above -6 dB, and halfway
// between on the dB scale halfway (1 + 1.35 / 2).
TEST_P (IgniteLift, SteadyToneGainFollowsItsLevel)
{
    const auto amplitude = std::sqrt (2.0f) * juce::Decibels::decibelsToGain (GetParam().rmsDb);
    auto stage = igniteAt (0.0f);
    const auto input = sine (1, settledLength, 1000.0, amplitude);

    EXPECT_NEAR (tailGainDb (input, runSettled (stage, input, 100.0f)), ratioDb (GetParam().expectedGain), 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Levels, IgniteLift, ::testing::Values (LiftCase { -60.0f, 2.35f },
                                                                 LiftCase { -41.0f, 2.35f },
                                                                 LiftCase { -23.0f, 1.675f },
                                                                 LiftCase { -5.0f, 1.0f },
                                                                 LiftCase { -1.0f, 1.0f }));

// Loud material passes the lift at unity, which isolates the shelf: +2 dB far above 4 kHz,
// nothing at 100 Hz.
TEST (IgniteStage, ShelfRaisesOnlyTheTop)
{
    const auto shelfGain = [] (double frequency)
    {
        auto stage = igniteAt (2.0f);
        const auto input = sine (1, settledLength, frequency, 0.9f);
        return tailGainDb (input, runSettled (stage, input, 100.0f));
    };

    EXPECT_NEAR (shelfGain (40000.0), 2.0f, 0.1f);
    EXPECT_NEAR (shelfGain (100.0), 0.0f, 0.01f);
}

// One shelf gain ramp serves both channels and moves on while the first is processed: during
// a shelf change the second channel hears a later point of the ramp; at rest both agree.
TEST (IgniteStage, ShelfRampIsSharedByTheChannels)
{
    IgniteStage stage;
    stage.prepare (rate, blockSize, 2);
    stage.shelfGainDb.setTargetValue (2.0f);

    auto buffer = noise (1, settledLength, 0.5f);
    buffer.setSize (2, settledLength, true);
    buffer.copyFrom (1, 0, buffer, 0, 0, settledLength);

    processInBlocks (buffer, [&] (auto& block) { stage.process (block); });

    const auto differs = [&] (int start, int end)
    {
        for (int i = start; i < end; ++i)
            if (buffer.getSample (0, i) != buffer.getSample (1, i))
                return true;

        return false;
    };

    EXPECT_TRUE (differs (0, window));
    EXPECT_FALSE (differs (settledLength - window, settledLength));
}

//==============================================================================
namespace
{
    struct FilterCase
    {
        const char* name;
        FilterMode mode;
        double frequency;
        float expectedGain;
    };

    void PrintTo (const FilterCase& filterCase, std::ostream* os) { *os << filterCase.name; }

    class FilterResponse : public ::testing::TestWithParam<FilterCase> {};
}

// Corner 4 kHz, damping 0.01 (resonance term 0.99), +6 dB of shelf gain (linear 1.995); the
// values far above the corner include the bilinear transform's warping at this rate.
TEST_P (FilterResponse, ModeShapesTheSpectrum)
{
    MultiModeFilter filter;
    filter.setMode (GetParam().mode);
    filter.setGainDecibels (6.0f);
    filter.prepare (rate, 1); // the gain ramp comes to rest at +6 dB
    filter.setCutoff (4000.0f, 0.01f);

    const auto input = sine (1, 2 * window, GetParam().frequency, 0.5f);
    auto output = input;
    processInBlocks (output, [&] (auto& block) { filter.process (block); });

    EXPECT_NEAR (tailGainDb (input, output), ratioDb (GetParam().expectedGain), 0.1f);
}

INSTANTIATE_TEST_SUITE_P (Modes, FilterResponse, ::testing::Values (
    FilterCase { "LowPassBelow", FilterMode::lowPass, 100.0, 1.0f },
    FilterCase { "LowPassAtCorner", FilterMode::lowPass, 4000.0, 0.505f },
    FilterCase { "LowPassFarAbove", FilterMode::lowPass, 40000.0, 0.0068f },
    FilterCase { "HighPassFarBelow", FilterMode::highPass, 100.0, 0.000625f },
    FilterCase { "HighPassAbove", FilterMode::highPass, 40000.0, 0.993f },
    FilterCase { "LowShelfBelow", FilterMode::lowShelf, 100.0, 1.995f },
    FilterCase { "LowShelfAbove", FilterMode::lowShelf, 40000.0, 1.0f },
    FilterCase { "BandShelfAtCorner", FilterMode::bandShelf, 4000.0, 1.995f },
    FilterCase { "BandShelfBelow", FilterMode::bandShelf, 100.0, 1.0f },
    FilterCase { "HighShelfBelow", FilterMode::highShelf, 100.0, 1.0f },
    FilterCase { "HighShelfAbove", FilterMode::highShelf, 40000.0, 1.98f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (MultiModeFilter, GainIsClampedToAHundredDecibels)
{
    MultiModeFilter filter;
    filter.setGainDecibels (250.0f);
    EXPECT_EQ (filter.getGainDecibels(), 100.0f);

    filter.setGainDecibels (-250.0f);
    EXPECT_EQ (filter.getGainDecibels(), -100.0f);
}
