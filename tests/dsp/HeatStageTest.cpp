// The Heat saturator, the top-end filter that follows it and the fixed output limiter.
#include "DspTestSupport.h"

#include "plugin/dsp/HeatStage.h"

#include <gtest/gtest.h>

#include <limits>

using namespace dsptest;

namespace
{
    // A Heat stage at rest at `heat`, fed a steady value.
    float heatOutput (float heat, float input)
    {
        // The target is set before prepare so that the stage starts at rest there. With only one
        // sample processed, a ramp still under way would put the reading somewhere else on the
        // curve.
        HeatStage stage;
        stage.setTargets (heat);
        stage.prepare (rate, blockSize, 1);

        juce::AudioBuffer<float> buffer (1, 1);
        buffer.setSample (0, 0, input);
        juce::dsp::AudioBlock<float> block (buffer);
        stage.process (block);
        return buffer.getSample (0, 0);
    }

    // The tolerance is absolute, so each case carries its own: 1e-3 suits an output near 0.5 but
    // would hide everything at 1e-4.
    struct HeatCase
    {
        float heat;
        float input;
        float expected;
        float tolerance;
    };

    class HeatCurve : public ::testing::TestWithParam<HeatCase> {};
}

// Small signals: 0.96 (1 - m + m pi / 2) with wet share m = Heat / 30. Full scale at Heat 30:
// atan (0.96 x 3.795) pi / (2 x 3.795).
TEST_P (HeatCurve, OutputFollowsTheCurve)
{
    const auto& c = GetParam();
    EXPECT_NEAR (heatOutput (c.heat, c.input), c.expected, c.tolerance);
}

// At Heat 15, m is 0.5 and the slope is 0.96 x (0.5 + 0.785) = 1.234, so 1e-4 becomes 1.234e-4. At
// Heat 30, m is 1 and the slope 0.96 x 1.571 = 1.508. The last two points check that the curve is
// odd: changing the input's sign changes only the output's sign.
INSTANTIATE_TEST_SUITE_P (Points, HeatCurve, ::testing::Values (HeatCase { 0.0f, 1.0e-4f, 0.96e-4f, 1.0e-9f },
                                                                HeatCase { 15.0f, 1.0e-4f, 1.234e-4f, 1.0e-7f },
                                                                HeatCase { 30.0f, 1.0e-4f, 1.508e-4f, 1.0e-7f },
                                                                HeatCase { 30.0f, 1.0f, 0.539f, 1.0e-3f },
                                                                HeatCase { 30.0f, -1.0f, -0.539f, 1.0e-3f }));

// The wet term can never exceed pi^2 / (4 x 0.12 x 31.623) = 0.650 at Heat 30.
TEST (HeatStage, FullHeatOutputIsBounded)
{
    // Noise of amplitude 50 drives the curve far into saturation. The lower limit of 0.64 shows
    // that the output really comes close to the bound, so the upper check cannot pass merely
    // because the signal was quiet.
    auto stage = makeHandle<HeatStage> ([] (HeatStage& s, float heat) { s.setTargets (heat); });
    const auto output = runSettled (stage, noise (2, window, 50.0f), 30.0f);

    EXPECT_LE (peak (output), 0.6502f);
    EXPECT_GT (peak (output), 0.64f);
}

//==============================================================================
namespace
{
    struct CornerCase
    {
        float heat;
        float cornerHz;
    };

    class TopEnd : public ::testing::TestWithParam<CornerCase> {};
}

// Linkwitz-Riley low-pass: 6 dB down at its corner, flat well below it.
TEST_P (TopEnd, CornerFollowsHeat)
{
    TopEndFilter filter;
    filter.prepare (rate, blockSize, 1);
    filter.setHeat (GetParam().heat);
    // Exact comparison works because the corners are whole numbers that a float holds exactly.
    ASSERT_EQ (filter.getCornerHz(), GetParam().cornerHz);

    // Prepares the filter again for each tone, so that no state from the previous one carries
    // over, and then sets the heat again. The tone lasts two windows: the first lets the filter
    // settle, the second is the one measured. Each frequency used is a multiple of 10 Hz and so
    // fits the window in whole periods, 1800 of them at 18 kHz.
    const auto gainAt = [&] (double frequency)
    {
        filter.prepare (rate, blockSize, 1);
        filter.setHeat (GetParam().heat);
        const auto input = sine (1, 2 * window, frequency, 0.5f);
        auto output = input;
        processInBlocks (output, [&] (auto& block) { filter.process (block); });
        return tailGainDb (input, output);
    };

    // -6.02 dB is a gain of one half: a Linkwitz-Riley low-pass is two equal Butterworth filters
    // in series, each 3.01 dB down at the corner.
    EXPECT_NEAR (gainAt (GetParam().cornerHz), -6.02f, 0.02f);
    EXPECT_NEAR (gainAt (1000.0), 0.0f, 0.001f);
}

INSTANTIATE_TEST_SUITE_P (Corners, TopEnd, ::testing::Values (CornerCase { 0.0f, 20000.0f },
                                                              CornerCase { 15.0f, 18000.0f },
                                                              CornerCase { 30.0f, 16000.0f }));

//==============================================================================
TEST (OutputLimiter, BoundsEverySampleAndPassesNaN)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    // Pairs of input and expected output, compared exactly. Values at or inside the limit of 0.96
    // must come back unchanged, and infinities land on the limit of their sign.
    const std::vector<std::pair<float, float>> cases { { 0.99f, 0.96f }, { -1.5f, -0.96f }, { 0.5f, 0.5f },
                                                       { 0.96f, 0.96f }, { -0.96f, -0.96f }, { 0.0f, 0.0f },
                                                       { inf, 0.96f }, { -inf, -0.96f } };

    // One sample more than there are cases, for the NaN. It cannot be a row of the table, since
    // NaN compares unequal even to itself and EXPECT_EQ would fail on it.
    juce::AudioBuffer<float> buffer (2, (int) cases.size() + 1);

    for (int c = 0; c < 2; ++c)
    {
        for (size_t i = 0; i < cases.size(); ++i)
            buffer.setSample (c, (int) i, cases[i].first);

        buffer.setSample (c, (int) cases.size(), nan);
    }

    // A view of the buffer, so the limiter's results are read back from the buffer itself. Both
    // channels carry the same samples, which also catches a limiter that handles only the first.
    juce::dsp::AudioBlock<float> block (buffer);
    applyOutputLimiter (block);

    for (int c = 0; c < 2; ++c)
    {
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ (buffer.getSample (c, (int) i), cases[i].second) << "input " << cases[i].first;

        EXPECT_TRUE (std::isnan (buffer.getSample (c, (int) cases.size())));
    }
}
