/*
 * Bends the full signal with an arctangent curve, low-passes the top end and clamps samples to a
 * ceiling. The curve and the clamp keep no past input and take one channel at a time, whereas the
 * filter carries state between chunks and takes both channels together. A filtered block has to
 * end with endBlock, which process calls itself and users of processThenSplit call after their
 * last chunk.
 */
#include "plugin/dsp/HeatStage.h"

#include "plugin/dsp/ChunkLoops.h"
#include "plugin/dsp/FastMath.h"

void HeatStage::prepare (double sampleRate, int /*maxBlockSize*/, int /*numChannels*/)
{
    heatGain.reset (sampleRate, 0.01);
    heatMix.reset (sampleRate, 0.01);
}

void HeatStage::setTargets (float heat) noexcept
{
    // Heat 15 gives a drive of about 5.62 and a wet share of 0.5.
    heatGain.setTargetValue (juce::Decibels::decibelsToGain (heat));
    heatMix.setTargetValue (heat / 30.0f);
}

void HeatStage::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    constexpr auto dryScale = 0.96f; // applies to the dry share too, so Heat 0 lowers the level

    for (size_t c = 0; c < block.getNumChannels(); ++c)
    {
        auto* samples = block.getChannelPointer (c);

        // At rest at no wet share (with a drive that leaves the curve finite) the pass is the
        // plain scale.
        if (heatMix.restsAt (c, 0.0f) && ! heatGain[c].isSmoothing() && heatGain[c].getTargetValue() > 0.0f)
        {
            // Both ramps stand still here, so leaving them unadvanced loses nothing. A drive that
            // is still gliding has to take the full loop, which moves it on.
            juce::FloatVectorOperations::multiply (samples, dryScale, (int) block.getNumSamples());
            continue;
        }

        chunks::forEachChunk (block.getNumSamples(), [&] (size_t start, size_t n)
        {
            chunks::Scratch ramps;
            auto* drive = ramps[0];
            auto* mix = ramps[1];
            heatGain.fill (c, drive, n);
            heatMix.fill (c, mix, n);

            auto* x = samples + start;

            wideVectors::run ([&]
            {
                for (size_t i = 0; i < n; ++i)
                {
                    const auto a = drive[i] * 0.12f;
                    // Dividing by the drive again keeps a high drive from raising the level: at
                    // Heat 30, a is about 3.795 and k about 0.1318, so x = 1 comes out near 0.539.
                    const auto k = 0.5f / a;
                    const auto xs = x[i] * dryScale;
                    const auto t = fastmath::atan (xs * a) * juce::MathConstants<float>::pi * k;

                    x[i] = (1.0f - mix[i]) * xs + t * mix[i];
                }
            });
        });
    }
}

//==============================================================================
void TopEndFilter::prepare (double sampleRate, int /*maxBlockSize*/, int /*numChannels*/)
{
    filter.prepare (sampleRate, 20000.0f);
}

void TopEndFilter::setHeat (float heat) noexcept
{
    // Heat 15 gives 20000 - 2000 = 18000 Hz.
    filter.setCutoffFrequency (20000.0f - heat * 4000.0f / 30.0f);
}

void TopEndFilter::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();

    chunks::forEachChunk (block.getNumSamples(), [&] (size_t start, size_t n)
    {
        float* samples[2] {};
        for (size_t c = 0; c < numChannels; ++c)
            samples[c] = block.getChannelPointer (c) + start;

        // Works in place. For a mono block samples[1] stays null, and lowPass puts the first
        // channel there.
        filter.lowPass (samples, samples, numChannels, n);
    });

    endBlock();
}

//==============================================================================
void applyOutputLimiter (juce::dsp::AudioBlock<float>& block) noexcept
{
    constexpr auto ceiling = 0.96f;

    for (size_t c = 0; c < block.getNumChannels(); ++c)
    {
        auto* x = block.getChannelPointer (c);
        const auto n = block.getNumSamples();

        // Two comparisons, so that a NaN, failing both, passes unchanged.
        wideVectors::run ([x, n]
        {
            // 1.3 becomes 0.96, and an infinity is bounded in the same way.
            for (size_t i = 0; i < n; ++i)
                x[i] = x[i] > ceiling ? ceiling : (x[i] < -ceiling ? -ceiling : x[i]);
        });
    }
}
