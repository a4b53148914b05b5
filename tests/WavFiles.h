#pragma once
// The float WAV files the host tests hand to hosts and read back.
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace wavfiles
{
// Writes the audio as a 32-bit float WAV file in place of any file there; false when it cannot.
inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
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
} // namespace wavfiles
