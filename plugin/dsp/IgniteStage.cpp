#include "plugin/dsp/IgniteStage.h"

#include "plugin/dsp/ChunkLoops.h"
#include "plugin/dsp/FastMath.h"

#include <algorithm>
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

void IgniteStage::reset() noexcept
{
    std::fill (envelope.begin(), envelope.end(), 0.0f);
    filter.reset();
}

void IgniteStage::settle() noexcept
{
    liftAmount.settle();
    shelfGainDb.settle();
    filter.settleAtGainDecibels (shelfGainDb[0].getTargetValue());
}

void IgniteStage::setAmount (float amount) noexcept
{
    liftAmount.setTargetValue (juce::jlimit (0.0f, 100.0f, amount) * 0.015f);
}

void IgniteStage::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    followShelfGain (block.getNumChannels(), block.getNumSamples());

    // The mean-square followers first, then the level curve over the whole chunk.
    chunks::Scratch meanSquare;

    chunks::processInChunks (block, [&] (float* const* samples, size_t numChannels, size_t n)
    {
        followLevel (samples, meanSquare, numChannels, n);
    },
    [&] (size_t c, float* x, size_t n)
    {
        // With no lift the sample stays x exactly.
        chunks::Scratch ramp;
        if (! chunks::fillUnlessAtRest ({ &liftAmount }, c, 0.0f, ramp, n))
            return;

        const auto* v = ramp[0];
        const auto* ms = meanSquare[c];

        // k = (20 log10 (rms) + 40) / 34 as a scale and an offset of ln (mean square). The
        // 1e-20 keeps the logarithm finite in silence, far below where k is held at 0.
        constexpr auto scale = 10.0f * 0.434294481903251828f / (highThresholdDb - lowThresholdDb);
        constexpr auto offset = -lowThresholdDb / (highThresholdDb - lowThresholdDb);

        for (size_t i = 0; i < n; ++i)
        {
            const auto k = std::max (0.0f, std::min (1.0f, fastmath::log (ms[i] + 1e-20f) * scale + offset));

            // x (1 - v) + v x (1 + 0.6 v (1 - k)), gathered.
            x[i] = x[i] + x[i] * (0.6f * v[i] * v[i] * (1.0f - k));
        }
    });

    filter.process (block);
}

void IgniteStage::followLevel (float* const* samples, chunks::Scratch& meanSquare, size_t numChannels, size_t n) noexcept
{
    using Pair = chunks::FloatPair;

    const float* in[2] { samples[0], samples[1] };
    chunks::pairChannels (in, numChannels);

    // e' = c e + (1 - c) x^2: one multiply and one add on the path from one sample to the
    // next, fused where the processor can. (Two samples at a time, through c^2, would round the
    // follower too coarsely.) The (1 - c) x^2 terms come first, for the whole chunk.
    const auto rise = 1.0f - envelopeCoefficient;
    const Pair keep { envelopeCoefficient, envelopeCoefficient };
    Pair e { envelope[0], envelope[numChannels > 1 ? 1 : 0] };

    wideVectors::run ([&]
    {
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < n; ++i)
                meanSquare[c][i] = rise * (in[c][i] * in[c][i]);

        auto level = e;

        for (size_t i = 0; i < n; ++i)
        {
            level = keep * level + Pair { meanSquare[0][i], meanSquare[1][i] };
            meanSquare[0][i] = level[0];
            meanSquare[1][i] = level[1];
        }

        e = level;
    });

    for (size_t c = 0; c < numChannels; ++c)
        envelope[c] = e[(int) c];
}

void IgniteStage::followShelfGain (size_t numChannels, size_t numSamples) noexcept
{
    // The shelf takes each sample's w in turn, channel after channel, before it runs: what
    // counts is the range of values handed in and the last one.
    auto lowest = filter.getGainDecibels();
    auto highest = lowest;
    auto last = lowest;

    for (size_t c = 0; c < numChannels; ++c)
    {
        auto& ramp = shelfGainDb[c];

        if (! ramp.isSmoothing())
        {
            last = ramp.getTargetValue();
            lowest = std::min (lowest, last);
            highest = std::max (highest, last);
            continue;
        }

        for (size_t i = 0; i < numSamples; ++i)
        {
            last = ramp.getNextValue();
            lowest = std::min (lowest, last);
            highest = std::max (highest, last);
        }
    }

    filter.followGainDecibels (lowest, highest, last);
}
