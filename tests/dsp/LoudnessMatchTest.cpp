// The match gain: the processed signal's loudness less the dry's, limited to +-18 dB, gliding
// there without steps, held through silence, and back to unity when it is not matching.
#include "plugin/dsp/LoudnessMatch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;

// Uniform noise, a block at a time, the same for the same seed.
struct NoiseSource
{
    juce::Random random;
    explicit NoiseSource (int seed) : random (seed) {}
    void fill (juce::AudioBuffer<float>& block, float amplitude)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    }
};

float gainDb (const LoudnessMatch& match) { return juce::Decibels::gainToDecibels (match.getGain()); }

// Runs seconds of dry and processed noise at two levels through the match, returning the
// largest change of the gain from one sample to the next, in dB.
float run (LoudnessMatch& match, double seconds, float dryAmplitude, float processedAmplitude, int seed = 1)
{
    NoiseSource dry (seed), processed (seed + 1);
    juce::AudioBuffer<float> dryBlock (2, blockSize), processedBlock (2, blockSize);
    float largestStep = 0.0f;
    for (int block = 0; block < (int) (seconds * rate) / blockSize; ++block)
    {
        dry.fill (dryBlock, dryAmplitude);
        processed.fill (processedBlock, processedAmplitude);
        match.measure (dryBlock, processedBlock, 2, blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            const auto before = gainDb (match);
            match.skip (1);
            largestStep = juce::jmax (largestStep, std::abs (gainDb (match) - before));
        }
    }
    return largestStep;
}
} // namespace

TEST (LoudnessMatch, GainIsTheProcessedLoudnessLessTheDryLimitedTo18Db)
{
    struct Case
    {
        float dryDb, processedDb, expectedGainDb;
    };
    for (const auto& c : { Case { -20.0f, -14.0f, 6.0f }, Case { -20.0f, -27.5f, -7.5f }, Case { -60.0f, -10.0f, 18.0f },
                           Case { -10.0f, -55.0f, -18.0f }, Case { -30.0f, -30.0f, 0.0f } })
    {
        LoudnessMatch match;
        match.prepare (rate);
        match.setMatching (true);
        run (match, 4.0, juce::Decibels::decibelsToGain (c.dryDb), juce::Decibels::decibelsToGain (c.processedDb));
        EXPECT_NEAR (gainDb (match), c.expectedGainDb, 0.1f) << c.dryDb << " dB against " << c.processedDb << " dB";
    }
}

// The gain glides: from unity to +12 dB without a step of more than a hundredth of a dB, and
// held steady by steady material. Through silence it stays where it was; not matching, it
// returns to unity exactly, and comes back to the match when matching again.
TEST (LoudnessMatch, GlidesHoldsThroughSilenceAndReturnsToUnity)
{
    LoudnessMatch match;
    match.prepare (rate);
    EXPECT_TRUE (match.isAtUnity());
    match.setMatching (true);
    EXPECT_LT (run (match, 4.0, 0.05f, 0.2f), 0.01f);
    const auto matched = gainDb (match);
    EXPECT_NEAR (matched, 12.04f, 0.1f);
    EXPECT_LT (run (match, 4.0, 0.05f, 0.2f, 9), 0.01f);
    EXPECT_NEAR (gainDb (match), matched, 0.1f);

    for (int block = 0; block < 500; ++block)
    {
        match.measureSilence (blockSize);
        match.skip (blockSize);
    }
    EXPECT_NEAR (gainDb (match), matched, 0.1f);
    // Silence on one side only holds the gain too.
    run (match, 4.0, 0.0f, 0.2f);
    EXPECT_NEAR (gainDb (match), matched, 0.1f);

    match.setMatching (false);
    match.skip (blockSize);
    EXPECT_FALSE (match.isAtUnity());
    match.skip ((int) rate);
    EXPECT_TRUE (match.isAtUnity());
    EXPECT_EQ (match.getGain(), 1.0f);

    match.setMatching (true);
    match.skip ((int) rate);
    EXPECT_NEAR (gainDb (match), matched, 0.1f);
}

// A gain applied to a block is the gain the match gives sample by sample.
TEST (LoudnessMatch, AppliesItsGainSampleBySample)
{
    LoudnessMatch match, reference;
    for (auto* m : { &match, &reference })
    {
        m->prepare (rate);
        m->setMatching (true);
        run (*m, 0.5, 0.05f, 0.2f);
    }
    ASSERT_FALSE (match.isAtUnity());
    juce::AudioBuffer<float> ones (2, blockSize);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, blockSize);
    match.applyGain (ones, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        reference.skip (1);
        const auto expected = reference.getGain();
        ASSERT_FLOAT_EQ (ones.getSample (0, i), expected) << i;
        ASSERT_FLOAT_EQ (ones.getSample (1, i), expected) << i;
    }
}
