// "Match loudness": while the setting is on, Bypass plays the dry signal at the processed
// signal's loudness, over every factory preset and the range of Heat and Ignite, on noise and
// on drums; the gain is limited, smooth and steady; silence, damage and the host's own bypass
// are what they were; with the setting off everything is as it always was, to the bit; the
// setting lives in the saved state.
#include "ProcessorHelpers.h"
#include "ProgrammeMaterial.h"
#include "StateSettings.h"

#include "plugin/SettingFlags.h"
#include "plugin/ParameterIds.h"
#include "plugin/dsp/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using zephintest::setPlain;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void chooseMatch (PluginProcessor& processor, const juce::var& value)
{
    processor.variableTree.setProperty (settingFlags::matchLoudness, value, nullptr);
}

const juce::AudioBuffer<float>& pink()
{
    static const auto material = programmeMaterial::pinkNoise (2, 20 * (int) rate, rate, -18.0f);
    return material;
}

const juce::AudioBuffer<float>& drums()
{
    static const auto material = programmeMaterial::drumLoop (2, 20 * (int) rate, rate);
    return material;
}

// A change of gain far below what can be heard from one sample to the next (a zipper's steps,
// a block apart, are tenths of a dB). The gain glides in float, whose rounding leaves each glide
// a few thousandths of a dB short of its end.
constexpr float inaudibleStepDb = 0.01f;

// Plays material, looped, through a processor block by block, keeping all that went in and came
// out. A step before a block can change anything, as the host or the editor would between blocks.
struct Player
{
    PluginProcessor& processor;
    const juce::AudioBuffer<float>* material;
    juce::AudioBuffer<float> in { 2, 20 * (int) rate }, out { 2, 20 * (int) rate };
    int played = 0;
    int position = 0; // in the material
    bool hostBypass = false;

    Player (PluginProcessor& p, const juce::AudioBuffer<float>& m) : processor (p), material (&m) {}

    // Plays seconds of the material (or, with silence, of exact zeros); returns where they start.
    int play (double seconds, bool silence = false, const std::function<void (juce::AudioBuffer<float>&)>& damage = {})
    {
        const auto start = played;
        juce::MidiBuffer midi;
        for (const auto end = played + (int) (seconds * rate); played < end;)
        {
            const auto n = juce::jmin (blockSize, end - played);
            juce::AudioBuffer<float> block (2, n);
            for (int c = 0; c < 2; ++c)
            {
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, silence ? 0.0f : material->getSample (c, (position + i) % material->getNumSamples()));
                in.copyFrom (c, played, block, c, 0, n);
            }
            if (damage)
                damage (block);
            position += n;
            if (hostBypass)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, played, block, c, 0, n);
            played += n;
        }
        return start;
    }

    // The short-term loudness of what came out (or went in) over the three seconds before
    // sample `end`.
    float loudnessBefore (int end, bool ofInput = false) const
    {
        const auto length = (int) (3.0 * rate);
        LoudnessMeter meter;
        meter.prepare (rate);
        const juce::AudioBuffer<float> stretch (const_cast<float* const*> ((ofInput ? in : out).getArrayOfReadPointers()), 2,
                                                end - length, length);
        meter.process ({ &stretch, &stretch }, 1, 2, length);
        return meter.getLoudness (0).value_or (-std::numeric_limits<float>::infinity());
    }

    // The gain from the dry signal (what went in, delayed by the latency) to what came out, at
    // sample i of channel c, in dB; none where the dry sample is too small to tell.
    std::optional<float> dryGainDb (int c, int i) const
    {
        const auto dry = in.getSample (c, i - processor.getLatencySamples());
        if (std::abs (dry) < 1.0e-3f)
            return std::nullopt;
        return juce::Decibels::gainToDecibels (out.getSample (c, i) / dry, -400.0f);
    }

    // The range of that gain over a stretch: the lowest and the highest, and the largest change
    // from one sample to the next, in dB (over a gap where it cannot be told, the change per
    // sample of the gap).
    struct GainRange
    {
        float lowest = 1000.0f, highest = -1000.0f, largestStep = 0.0f;
    };
    GainRange dryGainRange (int from, int to) const
    {
        GainRange range;
        for (int c = 0; c < 2; ++c)
        {
            std::optional<float> before;
            int beforeAt = 0;
            for (int i = from; i < to; ++i)
            {
                if (const auto gain = dryGainDb (c, i))
                {
                    range.lowest = juce::jmin (range.lowest, *gain);
                    range.highest = juce::jmax (range.highest, *gain);
                    if (before)
                        range.largestStep = juce::jmax (range.largestStep, std::abs (*gain - *before) / (float) (i - beforeAt));
                    before = gain;
                    beforeAt = i;
                }
            }
        }
        return range;
    }

    // Where the dry signal came back at its own level at sample `start`: it glides there
    // inaudibly, and a tenth of a second on it is exactly what went in, delayed by the latency,
    // with the meters alike.
    void expectGlidesBackToTheDry (int start) const
    {
        EXPECT_LT (dryGainRange (start, start + (int) (0.2 * rate)).largestStep, inaudibleStepDb);
        for (int c = 0; c < 2; ++c)
            for (int i = start + (int) (0.11 * rate); i < played; ++i)
                ASSERT_EQ (out.getSample (c, i), in.getSample (c, i - processor.getLatencySamples())) << "at " << i;
        EXPECT_EQ (processor.inputLevel.load(), processor.outputLevel.load());
    }
};

// What the match comes to: the loudness of the processed output less the input's, over three
// seconds, as an instance with the same set-up that is not bypassed plays them.
float processedLessDryDb (const std::function<void (PluginProcessor&)>& setUp, const juce::AudioBuffer<float>& material)
{
    PluginProcessor reference;
    reference.prepareToPlay (rate, blockSize);
    setUp (reference);
    Player player (reference, material);
    player.play (4.0);
    return player.loudnessBefore (player.played) - player.loudnessBefore (player.played, true);
}

using Setting = zephintest::NamedSetting;

std::vector<Setting> settings()
{
    auto all = zephintest::factoryPresetSettings();
    for (const auto heat : { 0.0f, 10.0f, 20.0f, 30.0f })
        all.push_back ({ "Heat" + std::to_string ((int) heat), [heat] (PluginProcessor& p) { setPlain (p, clipDrive1ID, heat); } });
    for (const auto ignite : { 25.0f, 50.0f, 75.0f, 100.0f })
        all.push_back ({ "Ignite" + std::to_string ((int) ignite), [ignite] (PluginProcessor& p) { setPlain (p, mainID, ignite); } });
    return all;
}

struct MatchCase
{
    Setting setting;
    bool drumLoop;
};

void PrintTo (const MatchCase& c, std::ostream* os) { *os << c.setting.name << (c.drumLoop ? " on drums" : " on pink noise"); }

std::vector<MatchCase> matchCases()
{
    std::vector<MatchCase> cases;
    for (const auto& setting : settings())
        for (const auto drumLoop : { false, true })
            cases.push_back ({ setting, drumLoop });
    return cases;
}
} // namespace

class Match : public ::testing::TestWithParam<MatchCase> {};

// Three seconds after Bypass goes on, the bypassed output is as loud as the processed output
// was just before, within 0.5 LU; three seconds after it goes off, the processed output is as
// loud as the bypassed was. And the gain held steady meanwhile: no pumping on the drums, no
// step from one sample to the next.
TEST_P (Match, BypassedIsAsLoudAsProcessed)
{
    PluginProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    GetParam().setting.apply (processor);
    chooseMatch (processor, true);
    Player player (processor, GetParam().drumLoop ? drums() : pink());

    player.play (4.0);
    const auto processed = player.loudnessBefore (player.played);
    setPlain (processor, bypassID, 1.0f);
    const auto bypassStart = player.play (3.0);
    const auto bypassed = player.loudnessBefore (player.played);
    setPlain (processor, bypassID, 0.0f);
    player.play (3.0);
    const auto processedAgain = player.loudnessBefore (player.played);

    EXPECT_NEAR (bypassed, processed, 0.5f);
    EXPECT_NEAR (processedAgain, bypassed, 0.5f);

    // The gain at rest: the crossfade's 20 ms over.
    const auto gain = player.dryGainRange (bypassStart + (int) (0.03 * rate), bypassStart + (int) (3.0 * rate));
    EXPECT_LT (gain.highest - gain.lowest, 0.5f) << gain.lowest << " to " << gain.highest << " dB";
    EXPECT_LT (gain.largestStep, inaudibleStepDb);
}

INSTANTIATE_TEST_SUITE_P (Settings, Match, ::testing::ValuesIn (matchCases()),
                          [] (const auto& test) { return test.param.setting.name + (test.param.drumLoop ? "OnDrums" : "OnPinkNoise"); });

// A scene of a session: Bypass on and off, a control turned while bypassed, a stretch of the
// host's own bypass, silence. Every setting that is not the bool true plays it as an instance
// without the setting does, to the bit, meters included.
TEST (MatchLoudness, OffPlaysAsAlwaysToTheBit)
{
    const juce::var offValues[] { false, 1, 1.0, "true", "1", juce::var ("matchLoudness"), juce::var() };
    const auto scene = [] (PluginProcessor& processor, std::vector<float>& meters)
    {
        setPlain (processor, clipDrive1ID, 20.0f);
        setPlain (processor, mainID, 60.0f);
        setPlain (processor, outputID, -4.0f);
        Player player (processor, pink());
        const auto step = [&] (double seconds)
        {
            player.play (seconds);
            meters.push_back (processor.inputLevel.load());
            meters.push_back (processor.outputLevel.load());
        };
        step (1.0);
        setPlain (processor, bypassID, 1.0f);
        step (1.0);
        setPlain (processor, clipDrive1ID, 5.0f);
        step (0.5);
        setPlain (processor, bypassID, 0.0f);
        step (1.0);
        player.hostBypass = true;
        step (0.5);
        setPlain (processor, bypassID, 1.0f);
        step (0.5);
        player.hostBypass = false;
        step (0.5);
        player.play (6.0, true);
        meters.push_back (processor.isResting() ? 1.0f : 0.0f);
        return player.out;
    };

    PluginProcessor plain;
    plain.prepareToPlay (rate, blockSize);
    std::vector<float> plainMeters;
    const auto expected = scene (plain, plainMeters);
    EXPECT_EQ (plainMeters.back(), 1.0f) << "rests at the end";

    for (const auto& value : offValues)
    {
        PluginProcessor processor;
        chooseMatch (processor, value);
        processor.prepareToPlay (rate, blockSize);
        std::vector<float> meters;
        const auto output = scene (processor, meters);
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (output.getReadPointer (c), expected.getReadPointer (c), sizeof (float) * (size_t) expected.getNumSamples()), 0)
                << value.toString() << ", channel " << c;
        EXPECT_EQ (meters, plainMeters) << value.toString();
    }
}

// With the setting off the chain stops once Bypass is on, as it always did: what was played
// while bypassed leaves nothing in it, so that once Bypass is off again and its crossfade over,
// two instances that heard different material meanwhile play the same, to the bit. With the
// setting on the chain ran on and heard it.
TEST (MatchLoudness, TheChainRunsUnderBypassOnlyWhileTheSettingIsOn)
{
    for (const auto on : { false, true })
    {
        PluginProcessor a, b;
        Player playerA (a, pink()), playerB (b, pink());
        for (auto* p : { &a, &b })
        {
            p->prepareToPlay (rate, blockSize);
            setPlain (*p, clipDrive1ID, 18.0f);
            setPlain (*p, punchID, 0.7f);
            chooseMatch (*p, on);
        }
        for (auto* player : { &playerA, &playerB })
        {
            player->play (1.0);
            setPlain (player->processor, bypassID, 1.0f);
            player->play (0.1);
        }
        playerB.material = &drums();
        for (auto* player : { &playerA, &playerB })
            player->play (1.0);
        playerB.material = &pink();
        for (auto* player : { &playerA, &playerB })
        {
            setPlain (player->processor, bypassID, 0.0f);
            player->play (1.0);
        }
        const auto from = playerA.played - (int) (0.9 * rate);
        bool same = true;
        for (int c = 0; c < 2; ++c)
            same = same && std::memcmp (playerA.out.getReadPointer (c, from), playerB.out.getReadPointer (c, from),
                                        sizeof (float) * (size_t) (playerA.played - from)) == 0;
        EXPECT_EQ (same, ! on) << (on ? "on" : "off");
    }
}

// Turned on while bypassed, the match takes over within a few seconds; turned off, the dry
// signal glides back to its own level within a tenth of a second, and from then on is exactly
// the input delayed by the latency again.
TEST (MatchLoudness, FollowsTheSettingWhileBypassed)
{
    const auto setUp = [] (PluginProcessor& p) { setPlain (p, outputID, -9.0f); };
    const auto expected = processedLessDryDb (setUp, pink());
    PluginProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    setUp (processor);
    setPlain (processor, bypassID, 1.0f);
    Player player (processor, pink());
    player.play (1.0);

    chooseMatch (processor, true);
    const auto on = player.play (4.0);
    const auto range = player.dryGainRange (on + (int) (2.0 * rate), player.played);
    EXPECT_NEAR (range.lowest, expected, 0.3f);
    EXPECT_NEAR (range.highest, expected, 0.3f);
    EXPECT_LT (player.dryGainRange (on, player.played).largestStep, inaudibleStepDb);

    chooseMatch (processor, false);
    const auto off = player.play (1.0);
    ASSERT_NO_FATAL_FAILURE (player.expectGlidesBackToTheDry (off));
}

// The gain is limited to +-18 dB whatever the trims: a quiet passage after a loud one, with
// Ignite lifting the quiet, is never lifted more than that; silence stays silence.
TEST (MatchLoudness, NeverLiftsMoreThanTheLimitAndSilenceStaysSilence)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> values;
        float expectedDb;
    };
    const Case cases[] { { "loud", { { inputID, 20.0f }, { outputID, 20.0f }, { clipDrive1ID, 30.0f } }, 18.0f },
                         { "quiet", { { outputID, -30.0f } }, -18.0f },
                         { "lifting", { { mainID, 100.0f }, { outputID, 8.0f } }, 0.0f } };
    for (const auto& c : cases)
    {
        PluginProcessor processor;
        processor.prepareToPlay (rate, blockSize);
        for (const auto& [id, value] : c.values)
            setPlain (processor, id, value);
        chooseMatch (processor, true);
        setPlain (processor, bypassID, 1.0f);
        const auto loud = programmeMaterial::pinkNoise (2, 6 * (int) rate, rate, -14.0f);
        auto quiet = programmeMaterial::pinkNoise (2, 8 * (int) rate, rate, -66.0f, 3);
        Player player (processor, loud);
        player.play (6.0);
        if (c.expectedDb != 0.0f)
        {
            EXPECT_NEAR (player.dryGainRange (player.played - (int) rate, player.played).highest, c.expectedDb, 0.01f) << c.name;
        }
        player.material = &quiet;
        player.position = 0;
        const auto quietStart = player.play (8.0);
        EXPECT_LE (player.dryGainRange (quietStart, player.played).highest, 18.0f + 1.0e-3f) << c.name;

        const auto silenceStart = player.play (3.0, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = silenceStart + processor.getLatencySamples(); i < player.played; ++i)
                ASSERT_EQ (player.out.getSample (ch, i), 0.0f) << c.name << " at " << i;
    }
}

// Samples that are not numbers, now and then, poison nothing: the output stays finite, and a
// few seconds after the last one the gain is what an undamaged run gives.
TEST (MatchLoudness, DamagedInputDoesNotPoisonTheMatch)
{
    const auto run = [] (bool damaged)
    {
        PluginProcessor processor;
        processor.prepareToPlay (rate, blockSize);
        setPlain (processor, clipDrive1ID, 25.0f);
        setPlain (processor, outputID, -6.0f);
        chooseMatch (processor, true);
        setPlain (processor, bypassID, 1.0f);
        Player player (processor, pink());
        int block = 0;
        player.play (4.0, false, [&] (juce::AudioBuffer<float>& b)
        {
            if (damaged && ++block % 17 == 3)
                b.setSample (block % 2, 100, block % 3 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                : block % 3 == 1 ? std::numeric_limits<float>::infinity() : 1.0e30f);
        });
        player.play (5.0);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < player.played; ++i)
                EXPECT_TRUE (std::isfinite (player.out.getSample (c, i))) << i;
        EXPECT_TRUE (std::isfinite (processor.inputLevel.load()));
        EXPECT_TRUE (std::isfinite (processor.outputLevel.load()));
        return player.dryGainRange (player.played - (int) rate, player.played);
    };
    const auto clean = run (false);
    const auto afterDamage = run (true);
    EXPECT_NEAR (afterDamage.lowest, clean.lowest, 0.1f);
    EXPECT_NEAR (afterDamage.highest, clean.highest, 0.1f);
}

// The host's own bypass is what hosts expect, the match on or not: the input delayed by the
// latency at its own level, reached by a glide from the matched level. Bypassed, the meters
// show what is heard: the input, and the matched output below it.
TEST (MatchLoudness, HostBypassPlaysTheDryAtItsOwnLevelAndTheMetersShowWhatIsHeard)
{
    const auto setUp = [] (PluginProcessor& p) { setPlain (p, outputID, -12.0f); };
    PluginProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    setUp (processor);
    chooseMatch (processor, true);
    setPlain (processor, bypassID, 1.0f);
    Player player (processor, pink());
    player.play (4.0);
    const auto matched = player.dryGainRange (player.played - (int) rate, player.played);
    EXPECT_NEAR (matched.highest, processedLessDryDb (setUp, pink()), 0.3f);
    // The peaks fall 12 dB, the meters 1/60 per dB.
    EXPECT_NEAR (processor.inputLevel.load() - processor.outputLevel.load(), -matched.highest / 60.0f, 0.02f);

    for (const auto ownBypass : { 1.0f, 0.0f })
    {
        setPlain (processor, bypassID, ownBypass);
        player.hostBypass = true;
        const auto start = player.play (1.0);
        SCOPED_TRACE (ownBypass);
        ASSERT_NO_FATAL_FAILURE (player.expectGlidesBackToTheDry (start));
        player.hostBypass = false;
        player.play (1.0);
    }
}

// A silent track rests with the match on too, bypassed or not, and wakes to the match.
TEST (MatchLoudness, RestsOnSilenceAndWakes)
{
    const auto setUp = [] (PluginProcessor& p) { setPlain (p, outputID, -6.0f); };
    const auto expected = processedLessDryDb (setUp, pink());
    for (const auto bypass : { 0.0f, 1.0f })
    {
        PluginProcessor processor;
        processor.prepareToPlay (rate, blockSize);
        setUp (processor);
        setPlain (processor, bypassID, bypass);
        chooseMatch (processor, true);
        Player player (processor, pink());
        player.play (3.0);
        player.play (8.0, true);
        EXPECT_TRUE (processor.isResting()) << bypass;
        player.play (4.0);
        EXPECT_FALSE (processor.isResting());
        if (bypass == 1.0f)
        {
            EXPECT_NEAR (player.dryGainRange (player.played - (int) rate, player.played).highest, expected, 0.3f);
        }
    }
}

// The setting travels in the saved state, as a bool; a state whose settings lack it, or hold
// something else, loads as off, also into an instance that had it on. Undo takes the user's
// switch back, and redo brings it again.
TEST (MatchLoudness, LivesInTheSavedState)
{
    const auto playsMatched = [] (PluginProcessor& p)
    {
        p.prepareToPlay (rate, blockSize);
        setPlain (p, outputID, -10.0f);
        setPlain (p, bypassID, 1.0f);
        Player player (p, pink());
        player.play (2.0);
        return player.dryGainRange (player.played - (int) (0.5 * rate), player.played).highest < -5.0f;
    };

    PluginProcessor untouched;
    const auto withoutSetting = zephintest::savedState (untouched);
    EXPECT_FALSE (zephintest::decoded (withoutSetting).getChildWithName ("Variables").hasProperty (settingFlags::matchLoudness));

    PluginProcessor chosen;
    chooseMatch (chosen, true);
    const auto withSetting = zephintest::savedState (chosen);
    const auto saved = zephintest::decoded (withSetting).getChildWithName ("Variables");
    EXPECT_TRUE (saved.getProperty (settingFlags::matchLoudness).isBool());
    EXPECT_TRUE (saved.getChildWithProperty ("id", "presetFolder").isValid()) << "the node is saved whole";

    PluginProcessor restored;
    restored.setStateInformation (withSetting.getData(), (int) withSetting.getSize());
    EXPECT_TRUE (settingFlags::isOn (restored.variableTree, settingFlags::matchLoudness));
    EXPECT_TRUE (playsMatched (restored));
    restored.setStateInformation (withoutSetting.getData(), (int) withoutSetting.getSize());
    EXPECT_FALSE (playsMatched (restored));

    const auto foreign = zephintest::withSettings (withSetting, { { settingFlags::matchLoudness, "true" } });
    PluginProcessor fromForeign;
    chooseMatch (fromForeign, true);
    fromForeign.setStateInformation (foreign.getData(), (int) foreign.getSize());
    EXPECT_FALSE (playsMatched (fromForeign));

    PluginProcessor undone;
    settingFlags::set (undone, settingFlags::matchLoudness, true, "Match loudness");
    undone.undoManager.undo();
    EXPECT_FALSE (playsMatched (undone));
    undone.undoManager.redo();
    EXPECT_TRUE (playsMatched (undone));
}
