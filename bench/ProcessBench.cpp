// CPU cost of ZEPHIN's processBlock: each iteration processes one second of stereo audio, so
// the reported CPU time in milliseconds is the cost per second of audio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/ProcessSetup.h"
#include "plugin/SettingFlags.h"
#include "plugin/dsp/Oversampler.h"
#include "plugin/dsp/ToneEngine.h"
#include "plugin/dsp/WideVectors.h"

namespace
{
using namespace benchProcessing;

// Arguments: sample rate, block size, 1 for silence after programme and its tail (the seconds
// in which the processor comes to rest), 0 to keep to the loops every x86-64 processor runs (no
// AVX2), the oversampling factor while playing, and "Match loudness": 0 off, 1 on, 2 on with
// Bypass on (the chain running on for the match, the dry signal matched).
void processOneSecond (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const bool silence = state.range (2) != 0;
    wideVectors::allow (state.range (3) != 0);

    Session session (rate, blockSize, (int) state.range (4));
    const auto match = state.range (5);
    session.processor.variableTree.setProperty (settingFlags::matchLoudness, match > 0, nullptr);
    if (match == 2)
        session.processor.treeState.getParameter (bypassID)->setValueNotifyingHost (1.0f);
    session.runSecond (false); // settles the ramps; for silence, the loud material before it
    if (silence)
        session.runTail();
    for (auto _ : state)
        session.runSecond (silence);

    wideVectors::allow (true);
    state.SetLabel (std::string (silence ? "silence after the tail" : "programme")
                    + (match == 0 ? "" : match == 1 ? ", loudness matched" : ", bypassed, loudness matched"));
}
// The tone engine alone at each oversampling factor, every stage active as in processOneSecond,
// on the same material. Arguments: sample rate, block size, factor.
void engineOneSecond (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto factor = (int) state.range (2);

    ToneEngine engine;
    const ToneSettings mixFinisherWithPunch { 56.04f, 67.58f, 0.5f, 5.72f, 17.43f };
    engine.setTargets (mixFinisherWithPunch);
    engine.prepare (rate, blockSize, 2, factor);

    const auto samples = (int) rate / blockSize * blockSize;
    const auto loud = programmeMaterial::programme (2, samples, rate);
    juce::AudioBuffer<float> block (2, blockSize);

    const auto runSecond = [&]
    {
        for (int start = 0; start + blockSize <= samples; start += blockSize)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, loud, c, start, blockSize);

            juce::dsp::AudioBlock<float> hostBlock (block);
            engine.process (hostBlock);
        }
    };

    runSecond(); // settles the ramps
    for (auto _ : state)
        runSecond();
}

// The floor: the engine's oversampler at each factor, up and straight back down, on the same
// material; JUCE's with the same settings beside it. The factor is the third argument.
struct JuceOversampler
{
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;

    void prepare (int blockSize, int factor)
    {
        // JUCE counts 2x stages.
        oversampling = std::make_unique<juce::dsp::Oversampling<float>> (
            2, (size_t) std::log2 (factor), juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        oversampling->initProcessing ((size_t) blockSize);
    }
    void roundTrip (juce::dsp::AudioBlock<float>& block)
    {
        oversampling->processSamplesUp (block);
        oversampling->processSamplesDown (block);
    }
};

struct OurOversampler
{
    Oversampler oversampler;

    void prepare (int blockSize, int factor) { oversampler.prepare ((size_t) blockSize, 2, (size_t) factor); }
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
    oversampler.prepare (blockSize, (int) state.range (2));

    const auto samples = (int) rate / blockSize * blockSize;
    const auto loud = programmeMaterial::programme (2, samples, rate);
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
    ->ArgNames ({ "rate", "block", "factor" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512 }, { 4 } })
    ->ArgsProduct ({ { 48000 }, { 512 }, { 1, 2, 8, 16 } })
    ->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

BENCHMARK_TEMPLATE (oversamplerOnly, JuceOversampler)
    ->ArgNames ({ "rate", "block", "factor" })
    ->ArgsProduct ({ { 48000 }, { 64, 512 }, { 4 } })
    ->ArgsProduct ({ { 48000 }, { 512 }, { 2, 8, 16 } })
    ->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

BENCHMARK (engineOneSecond)
    ->ArgNames ({ "rate", "block", "factor" })
    ->ArgsProduct ({ { 44100, 48000 }, { 512 }, { 1, 2, 4, 8, 16 } })
    ->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

BENCHMARK (processOneSecond)
    ->ArgNames ({ "rate", "block", "silence", "wide", "factor", "match" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512 }, { 0, 1 }, { 1 }, { 4 }, { 0, 1 } })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512 }, { 0 }, { 1 }, { 4 }, { 2 } })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512 }, { 0 }, { 1 }, { 1, 2, 8 }, { 0 } })
    ->Args ({ 44100, 512, 0, 0, 4, 0 })
    ->Args ({ 48000, 512, 0, 0, 4, 0 })
    ->Args ({ 48000, 512, 0, 0, 4, 1 })
    ->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

BENCHMARK_MAIN();
