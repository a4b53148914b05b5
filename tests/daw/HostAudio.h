#pragma once
// What the host tests hand to a host and read back: the programme at the settings, in float WAV
// files, and how far what came back is from what was expected.
#include "ProgrammeMaterial.h"
#include "WavFiles.h"
#include "plugin/ParameterIds.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace zephintest
{
inline constexpr double sampleRate = 48000.0;
// A fresh renderer starts its parameter glides from neutral, while an instance in a host may
// have idled at its settings or glided there too: half a second of silence lets all arrive
// before the programme starts.
inline constexpr int leadIn = 24000;
inline constexpr int length = leadIn + 3 * 48000;

// The programme material after the silent lead-in.
inline juce::AudioBuffer<float> programme()
{
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();
    const auto material = programmeMaterial::programme (2, length - leadIn, sampleRate);
    for (int c = 0; c < 2; ++c)
        audio.copyFrom (c, leadIn, material, c, 0, length - leadIn);
    return audio;
}

// The settings the host runs the plug-in at, in each parameter's own units.
struct Setting
{
    const char* id;
    float plain;
};
inline const Setting sessionSettings[] { { mainID, 60.0f }, { clipDrive1ID, 12.0f }, { bodyID, 40.0f }, { punchID, 0.5f } };

using wavfiles::readWav;
using wavfiles::writeWav;

// The level of what differs from `expected` against the level of `expected`, in dB, over its
// samples start .. end - 1, with `actual` read `lag` samples later.
inline double residualDb (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, int lag, int start, int end)
{
    double difference = 0.0, signal = 0.0;
    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int i = start; i < end; ++i)
        {
            const double e = expected.getSample (c, i);
            difference += std::pow (actual.getSample (c, i + lag) - e, 2.0);
            signal += e * e;
        }
    return 10.0 * std::log10 (juce::jmax (difference, 1e-30) / signal);
}
} // namespace zephintest
