// The K-weighting and the loudness meter against ITU-R BS.1770's definitions: the filter's
// response as the standard's 48 kHz coefficients give it, at every rate; the readings of sines
// as its formula gives them; the gate, the window, and recovery from samples that are no numbers.
#include "DspTestSupport.h"
#include "plugin/dsp/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The response in dB of a biquad at a frequency, from its coefficients.
double responseDb (const KWeighting::Biquad& f, double frequency, double rate)
{
    const auto z = std::polar (1.0, -twoPi * frequency / rate); // 1 / z
    const auto h = (f.b0 + f.b1 * z + f.b2 * z * z) / (1.0 + f.a1 * z + f.a2 * z * z);
    return 20.0 * std::log10 (std::abs (h));
}

// What the standard's coefficients give at 48 kHz: the reference at every rate.
double standardResponseDb (double frequency)
{
    return responseDb (KWeighting::shelfAt48k, frequency, 48000.0) + responseDb (KWeighting::highPassAt48k, frequency, 48000.0);
}

using dsptest::sine;

void measure (LoudnessMeter& meter, const juce::AudioBuffer<float>& signal, int blockSize = 512)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin (blockSize, signal.getNumSamples() - start);
        const juce::AudioBuffer<float> block (const_cast<float* const*> (signal.getArrayOfReadPointers()), signal.getNumChannels(), start, n);
        meter.process ({ &block, &block }, 1, signal.getNumChannels(), n);
    }
}

float loudnessOf (const juce::AudioBuffer<float>& signal, double rate)
{
    LoudnessMeter meter;
    meter.prepare (rate);
    measure (meter, signal);
    return meter.getLoudness (0).value_or (-std::numeric_limits<float>::infinity());
}

const double rates[] { 8000.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };

// How near the standard's response the filter is at a rate, in dB. Where a rate's Nyquist
// frequency is near the shelf, the bilinear transform bends the shelf a little around its
// corner; from 32 kHz up the response is the standard's within 0.01 dB.
double toleranceAt (double rate) { return rate >= 32000.0 ? 0.01 : rate >= 16000.0 ? 0.07 : 0.25; }
} // namespace

// At 48 kHz the design gives back the standard's coefficients.
TEST (KWeighting, DesignedAt48kHzIsTheStandardsFilter)
{
    KWeighting weighting;
    weighting.prepare (48000.0);
    for (const auto& [designed, standard] : { std::pair { weighting.getShelf(), KWeighting::shelfAt48k },
                                              std::pair { weighting.getHighPass(), KWeighting::highPassAt48k } })
    {
        EXPECT_NEAR (designed.b0, standard.b0, 1.0e-12);
        EXPECT_NEAR (designed.b1, standard.b1, 1.0e-12);
        EXPECT_NEAR (designed.b2, standard.b2, 1.0e-12);
        EXPECT_NEAR (designed.a1, standard.a1, 1.0e-12);
        EXPECT_NEAR (designed.a2, standard.a2, 1.0e-12);
    }
    // The standard's own figures: a shelf of +4 dB at the top, -1.1 dB at 100 Hz, the offset of
    // 0.691 dB at 1 kHz that its loudness formula takes back.
    EXPECT_NEAR (standardResponseDb (20000.0), 4.04, 0.01);
    EXPECT_NEAR (standardResponseDb (100.0), -1.13, 0.01);
    EXPECT_NEAR (standardResponseDb (1000.0), 0.691, 0.01);
}

// Sines through the filter, each in a lane of its own, at every rate from 8 to 384 kHz: each
// comes out by the standard's response at its frequency, within toleranceAt the rate (where
// coefficients kept from 48 kHz would be off by up to 2 dB).
TEST (KWeighting, RespondsAsTheStandardAtEveryRate)
{
    const double frequencies[] { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 1500.0, 2000.0, 3000.0, 5000.0, 10000.0, 15000.0, 20000.0 };
    for (const auto rate : rates)
    {
        const auto tolerance = toleranceAt (rate);
        const auto samples = (int) rate; // one second: a whole number of periods of each

        std::vector<double> below;
        for (const auto f : frequencies)
            if (f < 0.4 * rate)
                below.push_back (f);

        for (size_t first = 0; first < below.size(); first += KWeighting::maxChannels)
        {
            juce::AudioBuffer<float> input (4, samples);
            std::array<double, 4> inputEnergy {};
            for (int lane = 0; lane < 4; ++lane)
            {
                const auto f = below[juce::jmin (first + (size_t) lane, below.size() - 1)];
                for (int i = 0; i < samples; ++i)
                {
                    const auto x = (float) (0.5 * std::sin (twoPi * f * i / rate));
                    input.setSample (lane, i, x);
                    inputEnergy[(size_t) lane] += (double) x * x;
                }
            }
            const std::array<const float*, 4> lanes { input.getReadPointer (0), input.getReadPointer (1),
                                                      input.getReadPointer (2), input.getReadPointer (3) };

            KWeighting weighting;
            weighting.prepare (rate);
            std::array<double, 4> settling {}, energy {};
            weighting.addEnergy (lanes, (size_t) samples, settling);
            weighting.addEnergy (lanes, (size_t) samples, energy);

            for (size_t lane = 0; lane < 4 && first + lane < below.size(); ++lane)
            {
                const auto f = below[first + lane];
                EXPECT_NEAR (10.0 * std::log10 (energy[lane] / inputEnergy[lane]), standardResponseDb (f), tolerance)
                    << f << " Hz at " << rate << " Hz";
            }
        }
    }
}

// BS.1770 reads -0.691 + 10 log10 of the channels' summed K-weighted mean squares: a 1 kHz sine
// of -18 dBFS peak reads -18.0 LUFS on both channels of a stereo signal (each adds a mean
// square of half its peak squared) and -21.0 on one channel alone, at any rate, within the
// filter's tolerance there. (The K-weighting lifts 1 kHz by 0.698 dB, where the offset takes
// back 0.691: -17.993 and -21.003.)
TEST (LoudnessMeter, ReadsA1kHzSineAsTheStandardsFormulaGivesIt)
{
    const auto amplitude = juce::Decibels::decibelsToGain (-18.0);
    for (const auto rate : rates)
    {
        const auto tolerance = 0.005f + (float) toleranceAt (rate);
        EXPECT_NEAR (loudnessOf (sine (2, (int) (4 * rate), 1000.0, amplitude, rate), rate), -17.993f, tolerance) << rate;
        EXPECT_NEAR (loudnessOf (sine (1, (int) (4 * rate), 1000.0, amplitude, rate), rate), -21.003f, tolerance) << rate;
    }
    // Where the level is, the reading follows it dB for dB.
    EXPECT_NEAR (loudnessOf (sine (2, 4 * 48000, 1000.0, juce::Decibels::decibelsToGain (-40.0), 48000.0), 48000.0), -39.993f, 0.02f);
}

// Silence and sounds below -70 LUFS give no reading; a tone that stops is still read at its
// own loudness while it is in the window, the silence after it left out; three seconds later
// the window has forgotten it (the filter's own ring after the tone's end, near -70 LUFS for
// a tenth of a second, a little later).
TEST (LoudnessMeter, GatesSilenceAndQuietBlocksAndForgetsAfterThreeSeconds)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> silence (2, (int) rate);
    silence.clear();

    LoudnessMeter meter;
    meter.prepare (rate);
    measure (meter, silence);
    EXPECT_FALSE (meter.getLoudness (0).has_value());
    EXPECT_EQ (meter.getSteps(), 10);

    measure (meter, sine (2, 4 * (int) rate, 1000.0, juce::Decibels::decibelsToGain (-75.0), rate));
    EXPECT_FALSE (meter.getLoudness (0).has_value()) << "-75 LUFS";
    measure (meter, sine (2, 4 * (int) rate, 1000.0, juce::Decibels::decibelsToGain (-68.0), rate));
    ASSERT_TRUE (meter.getLoudness (0).has_value()) << "-68 LUFS";
    EXPECT_NEAR (*meter.getLoudness (0), -68.0f, 0.05f);

    const auto tone = sine (2, 4 * (int) rate, 1000.0, juce::Decibels::decibelsToGain (-20.0), rate);
    measure (meter, tone);
    const auto toneLoudness = *meter.getLoudness (0);
    // 1.5 s of silence: half the window. Ungated, the reading would fall by 3 LU; only the few
    // blocks that hold the tone's end and some silence pull it at all.
    meter.processSilence ((int) (1.5 * rate));
    ASSERT_TRUE (meter.getLoudness (0).has_value());
    EXPECT_NEAR (*meter.getLoudness (0), toneLoudness, 0.6f);
    EXPECT_LT (*meter.getLoudness (0), toneLoudness);

    meter.processSilence ((int) (1.5 * rate));
    EXPECT_FALSE (meter.getLoudness (0).has_value());

    // The same with silence that runs through the filter.
    measure (meter, tone);
    for (int second = 0; second < 4; ++second)
        measure (meter, silence);
    EXPECT_FALSE (meter.getLoudness (0).has_value());
}

// Samples that are not numbers leave no trace: the stretch with them counts as silence, and
// three seconds of tone later the reading is the tone's, as from a fresh meter.
TEST (LoudnessMeter, RecoversFromSamplesThatAreNoNumbers)
{
    constexpr double rate = 44100.0;
    const auto tone = sine (2, 4 * (int) rate, 1000.0, juce::Decibels::decibelsToGain (-18.0), rate);
    for (const auto damage : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
    {
        LoudnessMeter meter;
        meter.prepare (rate);
        auto damaged = tone;
        damaged.setSample (0, 1000, damage);
        damaged.setSample (1, 30000, damage);
        measure (meter, damaged);
        ASSERT_TRUE (meter.getLoudness (0).has_value());
        EXPECT_TRUE (std::isfinite (*meter.getLoudness (0)));
        measure (meter, tone);
        EXPECT_NEAR (*meter.getLoudness (0), loudnessOf (tone, rate), 0.001f) << damage;
    }
}

// Two programmes measured side by side read as each does alone, in stereo and in mono, whatever
// the block lengths.
TEST (LoudnessMeter, TwoProgrammesReadAsEachAlone)
{
    constexpr double rate = 48000.0;
    for (const auto channels : { 1, 2 })
    {
        const auto loud = sine (channels, 5 * (int) rate, 300.0, 0.5, rate);
        const auto quiet = sine (channels, 5 * (int) rate, 6000.0, 0.01, rate);
        LoudnessMeter both;
        both.prepare (rate);
        juce::Random lengths (3);
        for (int start = 0; start < loud.getNumSamples();)
        {
            const auto n = juce::jmin (1 + lengths.nextInt (3000), loud.getNumSamples() - start);
            const juce::AudioBuffer<float> a (const_cast<float* const*> (loud.getArrayOfReadPointers()), channels, start, n);
            const juce::AudioBuffer<float> b (const_cast<float* const*> (quiet.getArrayOfReadPointers()), channels, start, n);
            both.process ({ &a, &b }, 2, channels, n);
            start += n;
        }
        EXPECT_NEAR (*both.getLoudness (0), loudnessOf (loud, rate), 1.0e-4f) << channels;
        EXPECT_NEAR (*both.getLoudness (1), loudnessOf (quiet, rate), 1.0e-4f) << channels;
        EXPECT_EQ (both.getSteps(), 50);
    }
}
