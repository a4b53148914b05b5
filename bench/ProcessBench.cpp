// CPU cost of ZEPHIN's processBlock: each iteration processes one second of stereo audio, so
// the reported CPU time in milliseconds is the cost per second of audio.
#include <benchmark/benchmark.h>

#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "plugin/dsp/Oversampler.h"
#include "plugin/dsp/WideVectors.h"

namespace
{
// Every stage active: the MIX FINISHER settings plus some Punch.
void setAllStagesActive (PluginProcessor& processor)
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
juce::AudioBuffer<float> programme (int samples, double rate)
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

void runSecond (PluginProcessor& processor, const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    const int blockSize = block.getNumSamples();
    for (int start = 0; start + blockSize <= source.getNumSamples(); start += blockSize)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, start, blockSize);
        processor.processBlock (block, midi);
    }
}

// Arguments: sample rate, block size, 1 for silence after loud material, and 0 to keep to the
// loops every x86-64 processor runs (no AVX2).
void processOneSecond (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const bool silence = state.range (2) != 0;
    wideVectors::allow (state.range (3) != 0);

    PluginProcessor processor;
    setAllStagesActive (processor);
    processor.prepareToPlay (rate, blockSize);

    const auto samples = (int) rate / blockSize * blockSize;
    const auto loud = programme (samples, rate);
    juce::AudioBuffer<float> quiet (2, samples);
    quiet.clear();
    juce::AudioBuffer<float> block (2, blockSize);

    runSecond (processor, loud, block); // settles the ramps; for silence, the loud material before it
    const auto& source = silence ? quiet : loud;
    for (auto _ : state)
        runSecond (processor, source, block);

    wideVectors::allow (true);
    state.SetLabel (silence ? "silence after programme" : "programme");
}
// The floor: the engine's 4x oversampler, up and straight back down, on the same material;
// JUCE's with the same settings beside it.
struct JuceOversampler
{
    juce::dsp::Oversampling<float> oversampling { 2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false };

    void prepare (int blockSize) { oversampling.initProcessing ((size_t) blockSize); }
    void roundTrip (juce::dsp::AudioBlock<float>& block)
    {
        oversampling.processSamplesUp (block);
        oversampling.processSamplesDown (block);
    }
};

struct OurOversampler
{
    Oversampler oversampler;

    void prepare (int blockSize) { oversampler.prepare ((size_t) blockSize, 2); }
    void roundTrip (juce::dsp::AudioBlock<float>& block)
    {
        oversampler.processUp (block);
        oversampler.processDown (block);
    }
};

template <typename Implementation>
void oversamplerOnly (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);

    Implementation oversampler;
    oversampler.prepare (blockSize);

    const auto samples = (int) rate / blockSize * blockSize;
    const auto loud = programme (samples, rate);
    juce::AudioBuffer<float> block (2, blockSize);

    for (auto _ : state)
    {
        juce::ScopedNoDenormals noDenormals;

        for (int start = 0; start + blockSize <= samples; start += blockSize)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, loud, c, start, blockSize);

            juce::dsp::AudioBlock<float> hostBlock (block);
            oversampler.roundTrip (hostBlock);
        }
    }
}
} // namespace

BENCHMARK_TEMPLATE (oversamplerOnly, OurOversampler)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512 } })
    ->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

BENCHMARK_TEMPLATE (oversamplerOnly, JuceOversampler)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 48000 }, { 64, 512 } })
    ->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

BENCHMARK (processOneSecond)
    ->ArgNames ({ "rate", "block", "silence", "wide" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512 }, { 0, 1 }, { 1 } })
    ->Args ({ 44100, 512, 0, 0 })
    ->Args ({ 48000, 512, 0, 0 })
    ->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

BENCHMARK_MAIN();
