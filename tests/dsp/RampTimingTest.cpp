// Ramp lengths at a 44.1 kHz host rate: the stages run at 176400 Hz, so a 10 ms ramp is 1764
// steps and a 20 ms ramp 3528 steps, on each channel's own slot.
#include "DspTestSupport.h"

#include "plugin/dsp/BandStages.h"
#include "plugin/dsp/HeatStage.h"
#include "plugin/dsp/IgniteStage.h"
#include "plugin/dsp/TransientShaper.h"

#include <gtest/gtest.h>

using namespace dsptest;

namespace
{
    // Prepares a stage, gives it a new target and counts the steps until the slot is at rest.
    template <typename Stage, typename Setter>
    int stepsToTarget (RampPair Stage::* ramp, Setter setter, size_t slot)
    {
        Stage stage;
        stage.prepare (rate, blockSize, 2);
        setter (stage);

        auto& smoothed = (stage.*ramp)[slot];
        int steps = 0;

        while (smoothed.isSmoothing() && steps <= (int) rate)
        {
            smoothed.getNextValue();
            ++steps;
        }

        return steps;
    }

    struct RampCase
    {
        const char* name;
        int expectedSteps;
        std::function<int (size_t slot)> measure;
    };

    void PrintTo (const RampCase& rampCase, std::ostream* os) { *os << rampCase.name; }

    const auto weightFull = [] (WeightStage& s) { s.setTargets (100.0f); };
    const auto heatFull = [] (HeatStage& s) { s.setTargets (30.0f); };
    const auto airFull = [] (AirStage& s) { s.setTargets (10.0f); };
    const auto igniteFull = [] (IgniteStage& s) { s.setAmount (100.0f); s.shelfGainDb.setTargetValue (2.0f); };
    const auto punchFull = [] (TransientShaper& s) { s.setTargets (1.0f); };

    std::vector<RampCase> rampCases()
    {
        return {
            { "weightDrive", 1764, [] (size_t c) { return stepsToTarget (&WeightStage::weightDrive, weightFull, c); } },
            { "weightMix", 1764, [] (size_t c) { return stepsToTarget (&WeightStage::weightMix, weightFull, c); } },
            { "heatGain", 1764, [] (size_t c) { return stepsToTarget (&HeatStage::heatGain, heatFull, c); } },
            { "heatMix", 1764, [] (size_t c) { return stepsToTarget (&HeatStage::heatMix, heatFull, c); } },
            { "airGain", 3528, [] (size_t c) { return stepsToTarget (&AirStage::airGain, airFull, c); } },
            { "airMix", 3528, [] (size_t c) { return stepsToTarget (&AirStage::airMix, airFull, c); } },
            { "liftAmount", 3528, [] (size_t c) { return stepsToTarget (&IgniteStage::liftAmount, igniteFull, c); } },
            { "shelfGainDb", 3528, [] (size_t c) { return stepsToTarget (&IgniteStage::shelfGainDb, igniteFull, c); } },
            { "punchAmount", 3528, [] (size_t c) { return stepsToTarget (&TransientShaper::punchAmount, punchFull, c); } },
        };
    }

    class RampTiming : public ::testing::TestWithParam<RampCase> {};
}

TEST_P (RampTiming, EachChannelSlotTakesTheFullRampLength)
{
    for (size_t slot : { 0u, 1u })
        EXPECT_EQ (GetParam().measure (slot), GetParam().expectedSteps) << "slot " << slot;
}

INSTANTIATE_TEST_SUITE_P (EveryRamp, RampTiming, ::testing::ValuesIn (rampCases()),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// The Heat ramps advance once per sample: a steady input settles exactly when they arrive.
TEST (RampTiming, HeatOutputSettlesAfterTenMilliseconds)
{
    HeatStage stage;
    stage.prepare (rate, blockSize, 1);
    stage.setTargets (30.0f);

    juce::AudioBuffer<float> buffer (1, 4000);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, buffer.getNumSamples());

    processInBlocks (buffer, [&] (auto& block) { stage.process (block); });

    const auto settled = buffer.getSample (0, buffer.getNumSamples() - 1);
    EXPECT_NE (buffer.getSample (0, 1762), settled);

    for (int i = 1763; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (0, i), settled) << "sample " << i;
}

// The shelf gain ramp of the Ignite filter is 100 ms long but moves three steps per sample,
// so it arrives after a third of that on the first channel.
TEST (RampTiming, ShelfGainArrivesAfterAThirdOfItsLength)
{
    MultiModeFilter filter;
    filter.prepare (rate, 1);
    filter.setGainDecibels (2.0f);

    const auto thirdOfRamp = (int) (0.1 * rate) / 3;
    auto buffer = noise (1, thirdOfRamp, 0.1f);
    juce::dsp::AudioBlock<float> block (buffer);

    auto allButOne = block.getSubBlock (0, (size_t) thirdOfRamp - 1);
    filter.process (allButOne);
    EXPECT_TRUE (filter.getGainRamp().isSmoothing());

    auto last = block.getSubBlock ((size_t) thirdOfRamp - 1);
    filter.process (last);
    EXPECT_FALSE (filter.getGainRamp().isSmoothing());
}
