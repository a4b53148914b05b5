#pragma once

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>
#include <string>

namespace dsptest
{
    // The stages run at four times a 44.1 kHz host rate.
    constexpr double rate = 176400.0;
    constexpr int blockSize = 512;

    // 0.1 s: a whole number of periods of every frequency that is a multiple of 10 Hz.
    constexpr int window = 17640;

    // A sine in every channel, counted at the test rate (or another).
    juce::AudioBuffer<float> sine (int channels, int samples, double frequency, double amplitude, double sampleRate = rate);
    juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, juce::int64 seed = 1);

    float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int end);

    // Level of output relative to input over the last window, in dB.
    float tailGainDb (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int channel = 0);

    // Largest sample-to-sample change of one channel.
    float largestStep (const juce::AudioBuffer<float>& buffer, int channel);

    float peak (const juce::AudioBuffer<float>& buffer);

    // Success when every sample of actual is within tolerance of expected (equal by default),
    // otherwise names the first that is not.
    ::testing::AssertionResult samplesMatch (const juce::AudioBuffer<float>& actual,
                                             const juce::AudioBuffer<float>& expected,
                                             float tolerance = 0.0f);
    bool allFinite (const juce::AudioBuffer<float>& buffer);

    // Runs process over the buffer in place, in consecutive blocks of at most maxBlock samples.
    void processInBlocks (juce::AudioBuffer<float>& buffer,
                          const std::function<void (juce::dsp::AudioBlock<float>&)>& process,
                          int maxBlock = blockSize);

    // A stage seen through the controls that every stage shares.
    struct StageHandle
    {
        std::function<void (double sampleRate, int maxBlockSize, int numChannels)> prepare;
        std::function<void (float setting)> set;
        std::function<void (juce::dsp::AudioBlock<float>&)> process;
        std::function<void()> settle;
        std::function<void()> reset;
    };

    template <typename Stage, typename = void>
    struct KeepsState : std::false_type {};
    template <typename Stage>
    struct KeepsState<Stage, std::void_t<decltype (std::declval<Stage&>().reset())>> : std::true_type {};

    template <typename Stage, typename Setter>
    StageHandle makeHandle (Setter setter)
    {
        auto stage = std::make_shared<Stage>();
        return { [stage] (double fs, int n, int channels) { stage->prepare (fs, n, channels); },
                 [stage, setter] (float setting) { setter (*stage, setting); },
                 [stage] (juce::dsp::AudioBlock<float>& block) { stage->process (block); },
                 [stage] { stage->settle(); },
                 [stage]
                 {
                     if constexpr (KeepsState<Stage>::value) // Heat's curve keeps nothing of past input
                         stage->reset();
                 } };
    }

    // Prepares at the test rate (or another) with the setting already in place, so every ramp
    // that prepare puts at rest starts there (the others then head for it), and runs the input
    // through.
    juce::AudioBuffer<float> runSettled (StageHandle& stage, const juce::AudioBuffer<float>& input, float setting,
                                         double sampleRate = rate);
}
