// The optimised ToneEngine against the plain reference chain: on programme material like the
// benchmark's, at every setting below, no sample of the two may differ by more than -100 dB
// relative to the signal's RMS, and none at all with every control at 0. Both builds of the
// curve and filter loops are compared: the AVX2 one (where this processor has it) and the
// baseline one every x86-64 processor runs.
#include "DspTestSupport.h"
#include "ReferenceChain.h"

#include "plugin/dsp/ToneEngine.h"
#include "plugin/dsp/WideVectors.h"

#include "ProgrammeMaterial.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using programmeMaterial::programme;

    // A change of settings during a run. atBlock counts host blocks of 512 samples from 0, and the
    // change takes effect at the start of that block: atBlock 5 means sample 2560.
    struct Step
    {
        int atBlock;
        ToneSettings settings;
    };

    // The settings hold from preparation up to the first step; with no steps they hold for the
    // whole run.
    struct EquivalenceCase
    {
        std::string name;
        ToneSettings settings;
        std::vector<Step> steps; // later settings, from the given block on
    };

    // GoogleTest finds this overload through the argument's type and prints the name in place of a
    // dump of the struct's bytes.
    void PrintTo (const EquivalenceCase& c, std::ostream* os) { *os << c.name; }

    // Moves one control through a pointer to member and leaves the others at their defaults, so a
    // mismatch in such a case points at one control.
    ToneSettings only (float ToneSettings::* control, float value)
    {
        ToneSettings settings;
        settings.*control = value;
        return settings;
    }

    const ToneSettings mixFinisher { 56.04f, 67.58f, 0.5f, 5.72f, 17.43f };
    const ToneSettings full { 100.0f, 100.0f, 1.0f, 10.0f, 30.0f };

    std::vector<EquivalenceCase> cases()
    {
        // Empty braces stand for default settings, so the step at block 9 drops every control back
        // to its default. The steps at blocks 14 and 15 are only 512 samples apart, about 10.7 ms
        // at 48 kHz, so the second change follows closely on the first.
        std::vector<EquivalenceCase> result {
            { "AllAtZero", {}, {} },
            { "MixFinisherWithPunch", mixFinisher, {} },
            { "AllAtFull", full, {} },
            { "AllAtSmallest", { 0.01f, 0.01f, 0.01f, 0.01f, 0.01f }, {} },
            { "StepsWhileRunning", mixFinisher, { { 5, full }, { 9, {} }, { 14, { 20.0f, 40.0f, 0.2f, 2.0f, 5.0f } },
                                                 { 15, { 80.0f, 90.0f, 0.9f, 0.0f, 25.0f } } } },
            { "FromZeroToMixFinisher", {}, { { 6, mixFinisher } } },
        };

        const std::pair<const char*, float ToneSettings::*> controls[] {
            { "Weight", &ToneSettings::weight }, { "Ignite", &ToneSettings::ignite }, { "Punch", &ToneSettings::punch },
            { "Air", &ToneSettings::air }, { "Heat", &ToneSettings::heat },
        };
        // The top of each control's range, in the same order as controls, because the loop pairs
        // the two arrays by index. The Mid cases come out at 50, 50, 0.5, 5 and 15.
        const float tops[] { 100.0f, 100.0f, 1.0f, 10.0f, 30.0f };

        for (size_t i = 0; i < std::size (controls); ++i)
        {
            const auto [name, control] = controls[i];
            result.push_back ({ std::string (name) + "Mid", only (control, 0.5f * tops[i]), {} });
            result.push_back ({ std::string (name) + "Full", only (control, tops[i]), {} });
        }

        return result;
    }

    class Equivalence : public ::testing::TestWithParam<std::tuple<EquivalenceCase, double, int, bool, int>>
    {
    protected:
        // The permission for wide vectors outlives a single test, so it is put back here;
        // otherwise a baseline run would leave the tests after it without the AVX2 loops. TearDown
        // also runs when an ASSERT has ended the test body early.
        void TearDown() override { wideVectors::allow (true); }
    };

    constexpr int hostBlock = 512;
}

TEST_P (Equivalence, OptimisedChainMatchesTheReference)
{
    const auto& [testCase, hostRate, channels, wide, factor] = GetParam();
    wideVectors::allow (wide);
    // At 48 kHz this is 16800 samples: 32 full blocks and a last one of 416. At each of the rates
    // used the run passes block 15, where the latest step sits.
    const auto input = programme (channels, (int) (0.35 * hostRate), hostRate);

    ToneEngine engine;
    reference::ToneChain plain;

    for (int pass = 0; pass < 2; ++pass) // the second preparation starts every ramp at rest
    {
        // The targets are set before prepare, so that ramps which prepare puts at rest settle on
        // them, and again after it, so that both chains aim at the same settings when the audio
        // starts. Both chains must get the same calls in the same order, or their ramps would
        // start from different points.
        engine.setTargets (testCase.settings);
        engine.prepare (hostRate, hostBlock, channels, factor);
        engine.setTargets (testCase.settings);
        plain.setTargets (testCase.settings);
        plain.prepare (hostRate, hostBlock, channels, factor);
        plain.setTargets (testCase.settings);
    }

    // Each chain works in place on its own copy of the same input. The blocks below are only
    // views, so these buffers have to outlive them.
    auto optimised = input;
    auto expected = input;
    juce::dsp::AudioBlock<float> optimisedBlock (optimised), expectedBlock (expected);

    for (int start = 0, index = 0; start < input.getNumSamples(); start += hostBlock, ++index)
    {
        // Steps are applied before the block is processed and to both chains at once, so their
        // ramps set off at the same sample.
        for (const auto& step : testCase.steps)
        {
            if (step.atBlock == index)
            {
                engine.setTargets (step.settings);
                plain.setTargets (step.settings);
            }
        }

        const auto length = (size_t) std::min (hostBlock, input.getNumSamples() - start);
        auto a = optimisedBlock.getSubBlock ((size_t) start, length);
        auto b = expectedBlock.getSubBlock ((size_t) start, length);
        engine.process (a);
        plain.process (b);
    }

    const auto& s = testCase.settings;
    // Exact equality is asked only of a run that stays at zero throughout. FromZeroToMixFinisher
    // also begins there but leaves at block 6, which is why a case with steps does not count.
    const bool allAtZero = testCase.steps.empty() && s.weight == 0.0f && s.ignite == 0.0f && s.punch == 0.0f
                        && s.air == 0.0f && s.heat == 0.0f;

    for (int c = 0; c < channels; ++c)
    {
        // The level the difference is measured against, taken from the reference output. The
        // assertion rules out a near-silent run, in which the ratio below would say little.
        const auto signalRms = expected.getRMSLevel (c, 0, expected.getNumSamples());
        ASSERT_GT (signalRms, 0.01f);

        float largestDifference = 0.0f;
        for (int i = 0; i < expected.getNumSamples(); ++i)
            largestDifference = std::max (largestDifference, std::abs (optimised.getSample (c, i) - expected.getSample (c, i)));

        if (allAtZero)
        {
            EXPECT_EQ (largestDifference, 0.0f) << "channel " << c;
        }

        // The floor keeps the logarithm finite when the outputs are identical: at an RMS of 0.1 it
        // gives -580 dB. The limit of -100 dB is a factor of 1e-5, so the same RMS allows a
        // largest difference of 1e-6.
        const auto differenceDb = 20.0f * std::log10 (std::max (largestDifference, 1.0e-30f) / signalRms);
        EXPECT_LE (differenceDb, -100.0f) << "channel " << c;
        // Stored in the test report for passing runs too, under one key per channel, so the
        // remaining margin can be read there.
        RecordProperty ("differenceDb" + std::to_string (c), std::to_string (differenceDb));
    }
}

namespace
{
    // Test names may hold only letters, digits and underscores and must be unique within a suite,
    // so the rate is cast to int and each parameter that varies within a suite shows up. Factor 4
    // is left unmarked: AirMidAt44100MonoBaseline, but AirMidAt48000StereoWideX8.
    std::string caseName (const ::testing::TestParamInfo<Equivalence::ParamType>& info)
    {
        const auto& [settings, hostRate, channels, wide, factor] = info.param;
        return settings.name + "At" + std::to_string ((int) hostRate) + (channels == 1 ? "Mono" : "Stereo")
             + (wide ? "Wide" : "Baseline") + (factor == 4 ? "" : "X" + std::to_string (factor));
    }
}

// 16 cases at three rates, two channel counts and both builds of the loops make 192 tests.
INSTANTIATE_TEST_SUITE_P (Settings, Equivalence,
                          ::testing::Combine (::testing::ValuesIn (cases()), ::testing::Values (44100.0, 48000.0, 96000.0),
                                              ::testing::Values (1, 2), ::testing::Bool(), ::testing::Values (4)),
                          caseName);

// The other factors, every stage designed for the rate it runs at. (At 1x the reference's
// corners would pass the top of a 44.1 kHz host's band, which the engine's stop below.)
INSTANTIATE_TEST_SUITE_P (Factors, Equivalence,
                          ::testing::Combine (::testing::ValuesIn (cases()), ::testing::Values (48000.0), ::testing::Values (2),
                                              ::testing::Values (true), ::testing::Values (2, 8, 16)),
                          caseName);

// 1x runs at a 96 kHz host, where the stages have a band up to 48 kHz, instead of the 48 kHz host
// of the other factors.
INSTANTIATE_TEST_SUITE_P (OneTimes, Equivalence,
                          ::testing::Combine (::testing::ValuesIn (cases()), ::testing::Values (96000.0), ::testing::Values (2),
                                              ::testing::Values (true), ::testing::Values (1)),
                          caseName);
