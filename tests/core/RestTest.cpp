// A silent track: the processor comes to rest and then gives what the full path gives, to the
// bit or within -200 dBFS where it cleared what was left of its state, and wakes exactly.
#include "ProcessorHelpers.h"
#include "ProgrammeMaterial.h"

#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using zephintest::setPlain;

namespace
{
constexpr float belowMinus200Db = 1.0e-10f;

using Setting = zephintest::NamedSetting;

std::vector<Setting> settings()
{
    std::vector<Setting> all {
        { "AllAtZero", [] (PluginProcessor&) {} },
        { "EveryControlFull", [] (PluginProcessor& p)
          {
              for (const auto* id : { bodyID, mainID, air1ID, clipDrive1ID })
                  setPlain (p, id, p.treeState.getParameterRange (id).end);
              setPlain (p, punchID, 1.0f);
              setPlain (p, inputID, 20.0f);
              setPlain (p, outputID, 20.0f);
          } },
    };

    const auto presets = zephintest::factoryPresetSettings();
    all.insert (all.end(), presets.begin(), presets.end());
    return all;
}

struct RestCase
{
    Setting setting;
    double rate;
};

void PrintTo (const RestCase& c, std::ostream* os) { *os << c.setting.name << " at " << c.rate; }

std::vector<RestCase> restCases()
{
    std::vector<RestCase> cases;
    for (const auto& setting : settings())
        for (const auto rate : { 44100.0, 48000.0 })
            cases.push_back ({ setting, rate });

    for (const auto& setting : { settings()[0], settings()[1] })
        for (const auto rate : { 8000.0, 96000.0, 384000.0 })
            cases.push_back ({ setting, rate });
    return cases;
}

// Two processors with the same setting, one allowed to rest and one that always runs the full
// path, fed the same blocks.
struct Pair
{
    PluginProcessor resting, full;
    int blockSize;

    Pair (double rate, int block, const Setting& setting) : blockSize (block)
    {
        full.allowResting (false);
        for (auto* p : { &resting, &full })
        {
            p->prepareToPlay (rate, block);
            setting.apply (*p);
        }
    }

    // Runs both over the input (any length) in blocks; returns the largest difference of their
    // outputs, and whether the outputs were the same to the bit.
    std::pair<float, bool> run (const juce::AudioBuffer<float>& input, bool& rested)
    {
        float largest = 0.0f;
        bool identical = true;
        juce::MidiBuffer midi;

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const auto n = juce::jmin (blockSize, input.getNumSamples() - start);
            juce::AudioBuffer<float> a (2, n), b (2, n);
            for (int c = 0; c < 2; ++c)
            {
                a.copyFrom (c, 0, input, c, start, n);
                b.copyFrom (c, 0, input, c, start, n);
            }

            resting.processBlock (a, midi);
            full.processBlock (b, midi);
            rested = rested || resting.isResting();

            for (int c = 0; c < 2; ++c)
            {
                identical = identical && std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) n) == 0;
                for (int i = 0; i < n; ++i)
                    largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
            }

            EXPECT_EQ (resting.inputLevel.load(), full.inputLevel.load());
            EXPECT_EQ (resting.outputLevel.load(), full.outputLevel.load());
        }

        return { largest, identical };
    }

    // Silence a block at a time until the resting processor rests; the time it took, in seconds.
    double silenceUntilRest (double rate, double limitSeconds, float& largest)
    {
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();

        for (int blocks = 0; blocks * blockSize < limitSeconds * rate; ++blocks)
        {
            bool rested = false;
            largest = juce::jmax (largest, run (silence, rested).first);
            if (rested)
                return blocks * blockSize / rate;
        }
        return limitSeconds;
    }
};

class Rest : public ::testing::TestWithParam<RestCase> {};

// Programme, then silence: the processor rests within five seconds of the programme's end (the
// slow transient follower is the last to settle), differing from the full path by less than
// -200 dBFS; the programme starting again in the middle of a block wakes it, within the same
// bound of the full path; and it rests again.
TEST_P (Rest, ComesToRestOnSilenceAndWakesOnProgramme)
{
    const auto rate = GetParam().rate;
    Pair pair (rate, 512, GetParam().setting);

    const auto programme = programmeMaterial::programme (2, (int) (rate / 4), rate);
    bool rested = false;
    const auto [before, identical] = pair.run (programme, rested);
    EXPECT_TRUE (identical);
    EXPECT_FALSE (rested);

    float largest = 0.0f;
    const auto restedAfter = pair.silenceUntilRest (rate, 6.0, largest);
    EXPECT_LT (restedAfter, 5.0);
    EXPECT_LT (largest, belowMinus200Db);

    // 200 more samples of silence, then the programme: the block in which it starts runs in full.
    juce::AudioBuffer<float> wake (2, 200 + programme.getNumSamples());
    wake.clear();
    for (int c = 0; c < 2; ++c)
        wake.copyFrom (c, 200, programme, c, 0, programme.getNumSamples());

    rested = false;
    const auto [afterWake, same] = pair.run (wake, rested);
    EXPECT_LT (afterWake, belowMinus200Db);
    EXPECT_FALSE (pair.resting.isResting());

    EXPECT_LT (pair.silenceUntilRest (rate, 6.0, largest), 5.0);
    EXPECT_LT (largest, belowMinus200Db);
}

INSTANTIATE_TEST_SUITE_P (SettingsAndRates, Rest, ::testing::ValuesIn (restCases()),
                          [] (const auto& test)
                          {
                              return test.param.setting.name + "At" + std::to_string ((int) test.param.rate);
                          });
} // namespace

// From a state that has never seen sound, the first sound, at any sample of any block, is
// answered exactly as the full path answers it; and in silence a parameter's move or the
// host's bypass wakes the processor in the block it comes with, to rest again once it is over.
TEST (Rest, WakesExactlyOnSoundAParameterOrTheHostsBypass)
{
    constexpr double rate = 48000.0;
    const auto programme = programmeMaterial::programme (2, 4096, rate);

    for (const auto& [blockSize, onset] : { std::pair { 512, 0 }, { 512, 511 }, { 64, 17 }, { 1000, 999 }, { 7, 3 } })
    {
        Pair pair (rate, blockSize, settings()[1]);

        // Silence long enough for the setting's glides to end, in whole blocks, then the onset.
        const auto start = (4096 / blockSize + 1) * blockSize + onset;
        juce::AudioBuffer<float> input (2, start + programme.getNumSamples());
        input.clear();
        for (int c = 0; c < 2; ++c)
            input.copyFrom (c, start, programme, c, 0, programme.getNumSamples());

        bool rested = false;
        const auto [largest, identical] = pair.run (input, rested);
        EXPECT_TRUE (identical) << blockSize << " " << onset << " largest " << largest;
        EXPECT_TRUE (rested) << blockSize;
    }

    Pair pair (rate, 256, settings()[0]);
    float largest = 0.0f;
    ASSERT_LT (pair.silenceUntilRest (rate, 1.0, largest), 0.1);

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;

    setPlain (pair.resting, clipDrive1ID, 12.0f);
    pair.resting.processBlock (block, midi);
    EXPECT_FALSE (pair.resting.isResting());
    EXPECT_TRUE (pair.resting.isGliding());
    EXPECT_LT (pair.silenceUntilRest (rate, 1.0, largest), 0.1);

    pair.resting.processBlockBypassed (block, midi);
    EXPECT_FALSE (pair.resting.isResting());
    for (int i = 0; i < 10; ++i)
        pair.resting.processBlockBypassed (block, midi);
    EXPECT_TRUE (pair.resting.isResting());
    pair.resting.processBlock (block, midi);
    EXPECT_FALSE (pair.resting.isResting());
}
