#pragma once
// The programme material that the tests and the benchmarks play, the same on every run:
// noise-like stereo around -17 dBFS RMS (low-passed noise over a bass line and a tone), pink
// noise, and a drum loop.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace programmeMaterial
{
inline juce::AudioBuffer<float> programme (int channels, int samples, double rate)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (1);
    float smoothed[2] {};
    for (int i = 0; i < samples; ++i)
    {
        const auto t = i / rate;
        for (int c = 0; c < channels; ++c)
        {
            smoothed[c] += 0.2f * ((random.nextFloat() * 2.0f - 1.0f) - smoothed[c]);
            const auto tones = 0.12 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t)
                             + 0.04 * std::sin (juce::MathConstants<double>::twoPi * 1250.0 * t + c);
            buffer.setSample (c, i, 0.25f * smoothed[c] + (float) tones);
        }
    }
    return buffer;
}

// Pink noise (equal power per octave, from 20 Hz up), each channel its own, at the given RMS
// level in dBFS. White noise through one-pole low-passes an octave apart, each fed its own
// noise and weighted by one over the root of its corner: the sum's density falls as 1 / f.
inline juce::AudioBuffer<float> pinkNoise (int channels, int samples, double rate, float rmsDb, int seed = 1)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (seed);
    constexpr int octaves = 11;
    for (int c = 0; c < channels; ++c)
    {
        double state[octaves] {}, coefficient[octaves] {}, weight[octaves] {};
        for (int k = 0; k < octaves; ++k)
        {
            const auto corner = juce::jmin (20.0 * std::pow (2.0, k), 0.45 * rate);
            coefficient[k] = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * corner / rate);
            weight[k] = 1.0 / std::sqrt (corner);
        }
        for (int i = 0; i < samples; ++i)
        {
            double sum = 0.0;
            for (int k = 0; k < octaves; ++k)
            {
                state[k] += coefficient[k] * (random.nextDouble() * 2.0 - 1.0 - state[k]);
                sum += weight[k] * state[k];
            }
            buffer.setSample (c, i, (float) sum);
        }
        buffer.applyGain (c, 0, samples, juce::Decibels::decibelsToGain (rmsDb) / buffer.getRMSLevel (c, 0, samples));
    }
    return buffer;
}

// A drum loop of a bar in 4/4 at 160 beats per minute (1.5 s, so that any three seconds hold the
// same), repeated: kicks on one and three, snares on two and four, hi-hats on the eighths, a
// little apart in the stereo field; peaks near -4 dBFS.
inline juce::AudioBuffer<float> drumLoop (int channels, int samples, double rate)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    const auto loopLength = (int) std::lround (1.5 * rate);
    const auto eighth = loopLength / 8;
    const auto twoPi = juce::MathConstants<double>::twoPi;
    juce::Random random (5);
    std::vector<float> loop ((size_t) (2 * loopLength));
    for (int i = 0; i < loopLength; ++i)
    {
        const auto inEighth = i % eighth;
        const auto t = inEighth / rate;
        const auto eighthIndex = i / eighth;
        const auto hat = 0.06 * std::exp (-t / 0.02) * (random.nextDouble() * 2.0 - 1.0);
        double kick = 0.0, snare = 0.0;
        if (eighthIndex == 0 || eighthIndex == 4)
            kick = 0.55 * std::exp (-t / 0.12) * std::sin (twoPi * (45.0 * t + 0.012 * 110.0 * (1.0 - std::exp (-t / 0.012))));
        if (eighthIndex == 2 || eighthIndex == 6)
            snare = std::exp (-t / 0.09) * (0.18 * std::sin (twoPi * 185.0 * t) + 0.2 * (random.nextDouble() * 2.0 - 1.0));
        loop[(size_t) (2 * i)] = (float) (kick + 0.8 * snare + 1.2 * hat);
        loop[(size_t) (2 * i + 1)] = (float) (kick + 1.2 * snare + 0.8 * hat);
    }
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, loop[(size_t) (2 * (i % loopLength) + c % 2)]);
    return buffer;
}
} // namespace programmeMaterial
