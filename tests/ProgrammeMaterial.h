#pragma once
// The programme material that the tests and the benchmarks play: noise-like stereo around
// -17 dBFS RMS, low-passed noise over a bass line and a tone, the same on every run.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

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
} // namespace programmeMaterial
