#pragma once
// What the host tests hand to a host and read back: the programme at the settings, in float WAV
// files, and how far what came back is from what was expected.
#include "ProgrammeMaterial.h"
#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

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

inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// The file's samples, empty when it cannot be read; `rate`, when given, gets its sample rate.
inline juce::AudioBuffer<float> readWav (const juce::File& file, double* rate = nullptr)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (stream.release(), true));
    if (reader == nullptr)
        return {};
    if (rate != nullptr)
        *rate = reader->sampleRate;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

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
