// Behaviour that every tone stage shares: neutral at 0, silent in silence, finite when driven
// hard, mono and stereo, and free of clicks when its control jumps.
#include "DspTestSupport.h"

#include "plugin/dsp/BandStages.h"
#include "plugin/dsp/HeatStage.h"
#include "plugin/dsp/IgniteStage.h"
#include "plugin/dsp/TransientShaper.h"

#include <gtest/gtest.h>

using namespace dsptest;

namespace
{
    struct StageCase
    {
        std::string name;
        float maximum;    // top of the control's range
        float gainAtZero; // exact gain with the control at 0 and its ramps at rest
        std::function<StageHandle()> make;
    };

    void PrintTo (const StageCase& stageCase, std::ostream* os) { *os << stageCase.name; }

    const auto byTargets = [] (auto& stage, float setting) { stage.setTargets (setting); };

    std::vector<StageCase> stageCases()
    {
        return {
            { "Weight", 100.0f, 1.0f, [] { return makeHandle<WeightStage> (byTargets); } },
            { "Ignite", 100.0f, 1.0f, [] { return makeHandle<IgniteStage> ([] (auto& s, float v)
                                                                          {
                                                                              s.setAmount (v);
                                                                              s.shelfGainDb.setTargetValue (v * 0.02f);
                                                                          }); } },
            { "Heat", 30.0f, 0.96f, [] { return makeHandle<HeatStage> (byTargets); } },
            { "Air", 10.0f, 1.0f, [] { return makeHandle<AirStage> (byTargets); } },
            { "Punch", 1.0f, 1.0f, [] { return makeHandle<TransientShaper> (byTargets); } },
        };
    }

    // The rates the stages run at: the engine's default (4x a 44.1 kHz host), and the lowest
    // and the highest that its factors give (8 kHz at 1x, 384 kHz at 16x).
    constexpr double lowestRate = 8000.0, highestRate = 16 * 384000.0;

    class StageContract : public ::testing::TestWithParam<std::tuple<StageCase, int, double>>
    {
    protected:
        const StageCase& stageCase() const { return std::get<0> (GetParam()); }
        int channels() const { return std::get<1> (GetParam()); }
        double stageRate() const { return std::get<2> (GetParam()); }
    };

    constexpr int contractLength = 3 * blockSize + 100;

    class StageChannels : public ::testing::TestWithParam<StageCase> {};
}

TEST_P (StageContract, AtZeroPassesTheSignalExactlyOrScaledOnly)
{
    auto stage = stageCase().make();
    const auto input = noise (channels(), contractLength, 0.5f);
    const auto output = runSettled (stage, input, 0.0f, stageRate());

    auto expected = input;
    expected.applyGain (stageCase().gainAtZero);
    EXPECT_TRUE (samplesMatch (output, expected));
}

TEST_P (StageContract, SilenceStaysSilentAtFullSetting)
{
    auto stage = stageCase().make();
    juce::AudioBuffer<float> input (channels(), contractLength);
    input.clear();

    const auto output = runSettled (stage, input, stageCase().maximum, stageRate());

    EXPECT_EQ (peak (output), 0.0f);
}

TEST_P (StageContract, HotNoiseAtFullSettingStaysFinite)
{
    auto stage = stageCase().make();
    const auto output = runSettled (stage, noise (channels(), contractLength, 20.0f), stageCase().maximum, stageRate());

    EXPECT_TRUE (allFinite (output));
}

// A 200 Hz tone that swells at 8 Hz, so that every stage (Punch included) acts on it. The
// control jumps from 0 to full between two blocks, at the quietest point of the swell; the
// ramps must keep every sample-to-sample change within what the signal itself explains (its
// own largest step times the stage's most gain).
TEST_P (StageContract, ControlJumpCausesNoClick)
{
    const auto half = (int) stageRate() / 20;
    auto input = sine (channels(), 2 * half, 200.0 * rate / stageRate(), 0.1f); // sine () counts at the test rate

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const auto swell = 1.0f - 0.9f * (float) std::cos (juce::MathConstants<double>::twoPi * 8.0 * (i - half) / stageRate());
        input.applyGain (i, 1, swell);
    }

    auto stage = stageCase().make();
    stage.prepare (stageRate(), half, channels());
    stage.set (0.0f);

    auto output = input;
    juce::dsp::AudioBlock<float> whole (output);
    auto before = whole.getSubBlock (0, (size_t) half);
    auto after = whole.getSubBlock ((size_t) half);
    stage.process (before);
    stage.set (stageCase().maximum);
    stage.process (after);

    constexpr float mostGain = 4.0f;
    auto change = output;

    for (int c = 0; c < channels(); ++c)
    {
        EXPECT_LE (largestStep (output, c), mostGain * largestStep (input, c)) << "channel " << c;

        // The jump must change the sound, or the check above proves nothing.
        change.addFrom (c, 0, input, c, 0, 2 * half, -stageCase().gainAtZero);
        EXPECT_GT (rms (change, c, half, 2 * half), 1.0e-3f) << "channel " << c;
    }
}

// Settled at a new setting mid-stream (a path taking over from another), a stage sounds as one
// that glided there over silence does, with nothing left of what it heard before.
TEST_P (StageContract, SettledSoundsAsIfItHadGlidedThere)
{
    const auto input = noise (channels(), contractLength, 0.5f);
    auto glided = stageCase().make(), settled = stageCase().make();
    for (auto* stage : { &glided, &settled })
    {
        stage->prepare (stageRate(), contractLength, channels());
        stage->set (0.0f);
    }

    juce::AudioBuffer<float> silence (channels(), contractLength);
    juce::dsp::AudioBlock<float> silentBlock (silence);
    glided.set (stageCase().maximum);
    for (int done = 0; done < (int) (0.3 * stageRate()); done += contractLength)
    {
        silence.clear();
        glided.process (silentBlock);
    }
    glided.reset();

    auto heardBefore = noise (channels(), contractLength, 0.5f, 11);
    juce::dsp::AudioBlock<float> heard (heardBefore);
    settled.process (heard);
    settled.set (stageCase().maximum);
    settled.settle();
    settled.reset();

    auto fromGlided = input, fromSettled = input;
    juce::dsp::AudioBlock<float> glidedBlock (fromGlided), settledBlock (fromSettled);
    glided.process (glidedBlock);
    settled.process (settledBlock);
    EXPECT_TRUE (samplesMatch (fromSettled, fromGlided));
}

INSTANTIATE_TEST_SUITE_P (EveryStage, StageContract,
                          ::testing::Combine (::testing::ValuesIn (stageCases()), ::testing::Values (1, 2),
                                              ::testing::Values (rate, lowestRate, highestRate)),
                          [] (const auto& testCase)
                          {
                              const auto stageRate = std::get<2> (testCase.param);
                              return std::get<0> (testCase.param).name + (std::get<1> (testCase.param) == 1 ? "Mono" : "Stereo")
                                   + (stageRate == rate ? "" : "At" + std::to_string ((int) stageRate));
                          });

TEST_P (StageChannels, SilentChannelStaysSilent)
{
    auto stage = GetParam().make();
    auto input = noise (2, contractLength, 0.5f);
    input.clear (1, 0, contractLength);

    const auto output = runSettled (stage, input, GetParam().maximum);

    EXPECT_EQ (output.getMagnitude (1, 0, contractLength), 0.0f);
    EXPECT_GT (output.getMagnitude (0, 0, contractLength), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (EveryStage, StageChannels, ::testing::ValuesIn (stageCases()),
                          [] (const auto& testCase) { return testCase.param.name; });
