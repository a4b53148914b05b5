#include "plugin/dsp/IgniteStage.h"

#include "plugin/dsp/SampleLoop.h"

#include <cmath>

IgniteStage::IgniteStage()
{
    filter.setMode (FilterMode::highShelf);
}

void IgniteStage::prepare (double sampleRate, int /*maxBlockSize*/, int numChannels)
{
    envelope.assign ((size_t) numChannels, 0.0f);
    envelopeCoefficient = std::exp (-1.0f / (0.001f * envelopeTimeMs * (float) sampleRate));

    liftAmount.reset (sampleRate, 0.02);
    shelfGainDb.reset (sampleRate, 0.02);

    filter.prepare (sampleRate, numChannels);
    filter.setCutoff (shelfCutoffHz, shelfQ);
}

void IgniteStage::setAmount (float amount) noexcept
{
    liftAmount.setTargetValue (juce::jlimit (0.0f, 100.0f, amount) * 0.015f);
}

void IgniteStage::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto c = envelopeCoefficient;

    transformEachSample (block, [&] (size_t channel, float x)
    {
        const auto v = liftAmount[channel].getNextValue();
        filter.setGainDecibels (shelfGainDb[channel].getNextValue());

        auto& e = envelope[channel];
        e = e + (1.0f - c) * (x * x - e);

        auto r = std::sqrt (e + 1e-20f);

        if (r < 1e-9f)
            r = 1e-9f;

        const auto level = 20.0f * std::log10 (r);
        const auto k = juce::jlimit (0.0f, 1.0f, (level - lowThresholdDb) / (highThresholdDb - lowThresholdDb));

        return (1.0f - v) * x + v * x * (1.0f + v * 0.6f * (1.0f - k));
    });

    // The shelf runs after the lift over the whole block, so within a block its gain heads
    // for the value that the last sample's w asked for.
    filter.process (block);
}
