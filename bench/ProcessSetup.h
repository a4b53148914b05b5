#pragma once
// The processing set-up that the CPU benchmarks share: settings, material and a pass over it.
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

namespace benchProcessing
{
// Every stage active: the MIX FINISHER settings plus some Punch.
inline void setAllStagesActive (PluginProcessor& processor)
{
    const std::pair<const char*, float> settings[] {
        { bodyID, 56.04f }, { mainID, 67.58f }, { air1ID, 5.72f }, { clipDrive1ID, 17.43f }, { punchID, 0.5f },
    };
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.treeState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

// Noise-like programme material around -17 dBFS RMS: low-passed noise, a bass line and a tone.
inline juce::AudioBuffer<float> programme (int samples, double rate)
{
    juce::AudioBuffer<float> buffer (2, samples);
    juce::Random random (1);
    float smoothed[2] {};
    for (int i = 0; i < samples; ++i)
    {
        const auto t = i / rate;
        for (int c = 0; c < 2; ++c)
        {
            smoothed[c] += 0.2f * ((random.nextFloat() * 2.0f - 1.0f) - smoothed[c]);
            buffer.setSample (c, i, 0.25f * smoothed[c] + (float) (0.12 * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t)
                                                                  + 0.04 * std::sin (2.0 * juce::MathConstants<double>::pi * 1250.0 * t + c)));
        }
    }
    return buffer;
}

// A prepared processor with every stage active, and a second of programme and one of silence.
struct Session
{
    Session (double rate, int blockSize)
        : loud (programme ((int) rate / blockSize * blockSize, rate)),
          quiet (2, loud.getNumSamples()),
          block (2, blockSize)
    {
        setAllStagesActive (processor);
        processor.prepareToPlay (rate, blockSize);
        quiet.clear();
    }

    // One second of programme, or of silence, block by block.
    void runSecond (bool silence)
    {
        const auto& source = silence ? quiet : loud;
        juce::MidiBuffer midi;
        const int blockSize = block.getNumSamples();
        for (int start = 0; start + blockSize <= source.getNumSamples(); start += blockSize)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, source, c, start, blockSize);
            processor.processBlock (block, midi);
        }
    }

    PluginProcessor processor;
    const juce::AudioBuffer<float> loud;
    juce::AudioBuffer<float> quiet, block;
};
} // namespace benchProcessing
