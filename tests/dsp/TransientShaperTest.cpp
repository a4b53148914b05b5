// Punch: onset gain, recovery, level independence and decay.
#include "DspTestSupport.h"

#include "plugin/dsp/TransientShaper.h"

#include <gtest/gtest.h>

using namespace dsptest;

namespace
{
    StageHandle punchStage()
    {
        return makeHandle<TransientShaper> ([] (TransientShaper& s, float punch) { s.setTargets (punch); });
    }

    // Silence, then a steady 1 kHz tone from `onset` on.
    juce::AudioBuffer<float> toneAfterSilence (int onset, int length, float amplitude)
    {
        auto buffer = sine (1, length, 1000.0, amplitude);
        buffer.clear (0, 0, onset);
        return buffer;
    }

    // Largest output / input ratio over samples [start, end) where the input is not near zero.
    float largestGain (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int start, int end)
    {
        float largest = 0.0f;

        for (int i = start; i < end; ++i)
            if (std::abs (input.getSample (0, i)) > 0.05f)
                largest = std::max (largest, output.getSample (0, i) / input.getSample (0, i));

        return largest;
    }

    constexpr int milliseconds (double ms) { return (int) (ms * rate / 1000.0); }
}

// An onset from silence jumps toward 1 + 1.4 = 2.4 (a step reaches about 2.18: the slow
// follower has already moved a little when the fast one is full) and sinks back toward unity
// as the 80 ms follower catches up.
TEST (TransientShaper, OnsetGainRisesTowardFullAndFallsBack)
{
    const auto onset = milliseconds (10);
    const auto input = toneAfterSilence (onset, onset + milliseconds (600), 0.5f);
    auto stage = punchStage();
    const auto output = runSettled (stage, input, 1.0f);

    const auto atOnset = largestGain (input, output, onset, onset + milliseconds (2));
    const auto after100ms = largestGain (input, output, onset + milliseconds (100), onset + milliseconds (105));
    const auto after500ms = largestGain (input, output, onset + milliseconds (500), onset + milliseconds (505));

    EXPECT_GT (atOnset, 2.1f);
    EXPECT_LE (atOnset, 2.4f);
    EXPECT_LT (after100ms, atOnset);
    EXPECT_GT (after100ms, after500ms);
    EXPECT_LT (after500ms, 1.05f);
}

// Only the ratio of the two followers matters, so scaling the input scales the output alike.
TEST (TransientShaper, GainDoesNotDependOnLevel)
{
    const auto onset = milliseconds (10);
    const auto length = onset + milliseconds (200);
    auto stage = punchStage();
    const auto reference = runSettled (stage, toneAfterSilence (onset, length, 0.5f), 1.0f);

    for (const auto scale : { 0.01f, 0.125f, 4.0f })
    {
        const auto scaled = runSettled (stage, toneAfterSilence (onset, length, 0.5f * scale), 1.0f);

        auto expected = reference;
        expected.applyGain (scale);
        EXPECT_TRUE (samplesMatch (scaled, expected, 2.0e-5f * scale)) << "scale " << scale;
    }
}

// While the sound decays the fast follower is below the slow one: unity gain, bit for bit.
TEST (TransientShaper, DecayPassesUnchanged)
{
    const auto drop = milliseconds (300);
    auto input = sine (1, drop + milliseconds (20), 1000.0, 0.5f);
    input.applyGain (drop, input.getNumSamples() - drop, 0.1f);

    auto stage = punchStage();
    const auto output = runSettled (stage, input, 1.0f);

    // From 1 ms after the drop: by then the fast follower has left the ripple of the loud tone.
    for (int i = drop + milliseconds (1); i < input.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i)) << "sample " << i;
}
