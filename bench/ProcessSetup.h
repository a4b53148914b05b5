#pragma once
// The processing set-up that the CPU benchmarks share: settings, material and a pass over it.
#include "ProgrammeMaterial.h"
#include "plugin/OfflineRender.h"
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

// A prepared processor with every stage active, playing at an oversampling factor, and a second
// of programme and one of silence.
struct Session
{
    Session (double rate, int blockSize, int oversampling = OversamplingChoice {}.playing)
        : loud (programmeMaterial::programme (2, (int) rate / blockSize * blockSize, rate)),
          quiet (2, loud.getNumSamples()),
          samplesPerBlock (blockSize)
    {
        setAllStagesActive (processor);
        processor.setOversampling ({ oversampling, OversamplingChoice::sameAsPlaying });
        processor.prepareToPlay (rate, blockSize);
        quiet.clear();
    }

    // One second of programme, or of silence, block by block.
    void runSecond (bool silence)
    {
        const auto& source = silence ? quiet : loud;
        offline::run (processor, 2, samplesPerBlock, source.getNumSamples(), 0,
            [&source] (juce::AudioBuffer<float>& block, juce::int64 position)
            {
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, source, c, (int) position, block.getNumSamples());
            },
            [] (const juce::AudioBuffer<float>&, int, int, juce::int64) {});
    }

    // Silence until the processor rests (at most ten seconds): the tail after programme.
    void runTail()
    {
        for (int second = 0; second < 10 && ! processor.isResting(); ++second)
            runSecond (true);
    }

    PluginProcessor processor;
    const juce::AudioBuffer<float> loud;
    juce::AudioBuffer<float> quiet;
    const int samplesPerBlock;
};
} // namespace benchProcessing
