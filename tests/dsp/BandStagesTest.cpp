// Measured effect of the Weight (below 500 Hz) and Air (above 8 kHz) band saturators.
#include "DspTestSupport.h"

#include "plugin/dsp/BandStages.h"

#include <gtest/gtest.h>

using namespace dsptest;

namespace
{
    constexpr int settledLength = 3 * window; // settle, then measure the last window

    struct ToneCase
    {
        const char* name;
        bool air; // Air stage, otherwise Weight
        float setting;
        double frequency;
        float amplitude;
        float expectedDb;
        float toleranceDb;
    };

    void PrintTo (const ToneCase& toneCase, std::ostream* os) { *os << toneCase.name; }

    StageHandle bandStage (bool air)
    {
        const auto byTargets = [] (auto& stage, float setting) { stage.setTargets (setting); };
        return air ? makeHandle<AirStage> (byTargets) : makeHandle<WeightStage> (byTargets);
    }

    float measuredGainDb (bool air, float setting, double frequency, float amplitude)
    {
        auto stage = bandStage (air);
        const auto input = sine (1, settledLength, frequency, amplitude);
        return tailGainDb (input, runSettled (stage, input, setting));
    }

    class BandGain : public ::testing::TestWithParam<ToneCase> {};
}

TEST_P (BandGain, QuietToneGetsTheExpectedGain)
{
    const auto& c = GetParam();
    EXPECT_NEAR (measuredGainDb (c.air, c.setting, c.frequency, c.amplitude), c.expectedDb, c.toleranceDb);
}

// Weight: low band gain 1 + 0.004 W (pi 10^(W / 1000) - 1), less the phase lag of the
// crossover at 50 Hz; nothing above the crossover changes.
// Air: below 8 kHz the whole signal is lowered by 0.92; above, the band is raised by
// 1.2 x 10^(0.04 A) and lowered by 0.92. Any Air above 0 switches the rebuilt signal in.
INSTANTIATE_TEST_SUITE_P (WeightAndAir, BandGain, ::testing::Values (
    ToneCase { "Weight25At50Hz", false, 25.0f, 50.0, 0.001f, 1.82f, 0.2f },
    ToneCase { "Weight50At50Hz", false, 50.0f, 50.0, 0.001f, 3.55f, 0.2f },
    ToneCase { "Weight100At50Hz", false, 100.0f, 50.0, 0.001f, 6.78f, 0.2f },
    ToneCase { "Weight100At5kHz", false, 100.0f, 5000.0, 0.5f, 0.0f, 0.01f },
    ToneCase { "Air10At200Hz", true, 10.0f, 200.0, 0.01f, -0.72f, 0.05f },
    ToneCase { "Air10At40kHz", true, 10.0f, 40000.0, 0.001f, 8.86f, 0.1f },
    ToneCase { "AirSmallestAt200Hz", true, 0.01f, 200.0, 0.01f, -0.72f, 0.05f },
    ToneCase { "AirSmallestAt40kHz", true, 0.01f, 40000.0, 0.001f, 0.87f, 0.1f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (WeightStage, LoudLowBandBendsAndGainsLess)
{
    const auto quiet = measuredGainDb (false, 100.0f, 50.0, 0.001f);
    const auto loud = measuredGainDb (false, 100.0f, 50.0, 0.9f);

    EXPECT_LT (loud, quiet - 1.0f);
    EXPECT_GT (loud, 0.0f);
}

// Far above the crossover, the saturated band adds at most 1.2 x 0.92 however hot it is.
TEST (AirStage, FullAirHighBandStaysWithinItsCeiling)
{
    for (const auto amplitude : { 1.0f, 4.0f })
    {
        auto stage = bandStage (true);
        const auto output = runSettled (stage, sine (2, settledLength, 40000.0, amplitude), 10.0f);

        // After the 20 ms fade-in from the untouched signal.
        const auto tailPeak = output.getMagnitude (settledLength - window, window);
        EXPECT_LE (tailPeak, 1.2f * 0.92f + 0.01f) << "amplitude " << amplitude;
        EXPECT_GT (tailPeak, 1.0f) << "amplitude " << amplitude;
    }
}
