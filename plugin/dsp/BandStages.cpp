/*
 * Colours the lows and the highs by bending one band of the signal and mixing the result back in.
 * Both stages go chunk by chunk: a crossover first writes the band samples of the channels to
 * scratch rows, then a per-channel curve reads those rows along with the ramped drive and mix. The
 * crossover carries its state from chunk to chunk, so it runs even where the curve is skipped.
 * setTargets moves ramp targets, and the following process calls glide there.
 */
#include "plugin/dsp/BandStages.h"

#include "plugin/dsp/ChunkLoops.h"
#include "plugin/dsp/FastMath.h"

void WeightStage::prepare (double sampleRate, int /*maxBlockSize*/, int /*numChannels*/)
{
    weightCrossover.prepare (sampleRate, 500.0f);
    weightDrive.reset (sampleRate, 0.01);
    weightMix.reset (sampleRate, 0.01);
}

void WeightStage::setTargets (float weight) noexcept
{
    // Weight 50 gives 50 * 0.4 * 0.05 = 1 dB, a drive of about 1.122, and a wet share of 0.2.
    const auto driveDb = weight * 0.4f * 0.05f;
    weightDrive.setTargetValue (juce::Decibels::decibelsToGain (driveDb));
    weightMix.setTargetValue (weight * 0.4f * 0.01f);
}

void WeightStage::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    chunks::Scratch low;
    float* lowBand[2] { low[0], low[1] };

    chunks::processInChunks (block, [&] (float* const* samples, size_t numChannels, size_t n)
    {
        weightCrossover.lowPass (samples, lowBand, numChannels, n);
    },
    [&] (size_t c, float* x, size_t n)
    {
        // At rest at no wet share the pass gives x exactly; only the crossover must run on.
        chunks::Scratch ramps;
        // weightMix has to come first: the rest test looks at the first ramp alone, and the rows
        // below follow the order of the list.
        if (! chunks::fillUnlessAtRest ({ &weightMix, &weightDrive }, c, 0.0f, ramps, n))
            return;

        const auto* mix = ramps[0];
        const auto* drive = ramps[1];
        const auto* lo = lowBand[c];

        for (size_t i = 0; i < n; ++i)
        {
            // With lo = 0.5, drive 1.2589 and mix 0.4, t is about 1.765 and u about 1.006, so x
            // rises by about 0.506.
            const auto t = fastmath::atan (drive[i] * lo[i]) * juce::MathConstants<float>::pi;
            const auto u = (1.0f - mix[i]) * lo[i] + mix[i] * t;

            // Only the low band changes.
            x[i] = (u - lo[i]) + x[i];
        }
    });
}

//==============================================================================
void AirStage::prepare (double sampleRate, int /*maxBlockSize*/, int /*numChannels*/)
{
    airGain.reset (sampleRate, 0.02);
    airGain.setCurrentAndTargetValue (1.0f);
    airMix.reset (sampleRate, 0.02);
    airMix.setCurrentAndTargetValue (0.0f);
    airCrossover.prepare (sampleRate, 8000.0f);
}

void AirStage::setTargets (float air) noexcept
{
    const auto driveDb = air * 0.8f;
    airGain.setTargetValue (juce::Decibels::decibelsToGain (driveDb));
    // The 0.92 scale would change even an undriven signal, so Air 0 has to fade to x itself. Air 5
    // gives 4 dB, a drive of about 1.585, with the mix at 1.
    airMix.setTargetValue (driveDb > 0.0f ? 1.0f : 0.0f);
}

void AirStage::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    processChunks (block, [this] (float* const* samples, float* const* low, float* const* high, size_t numChannels, size_t n)
    {
        airCrossover.split (samples, low, high, numChannels, n);
    });
}

void AirStage::process (juce::dsp::AudioBlock<float>& block, TopEndFilter& topEnd) noexcept
{
    processChunks (block, [this, &topEnd] (float* const* samples, float* const* low, float* const* high, size_t numChannels, size_t n)
    {
        // samples is filtered in place, so the x that the crossfade starts from is already the
        // output of the top-end filter.
        topEnd.processThenSplit (airCrossover, samples, low, high, numChannels, n);
    });

    topEnd.endBlock();
}

template <typename Split>
void AirStage::processChunks (juce::dsp::AudioBlock<float>& block, Split&& split) noexcept
{
    // The crossover writes both rows of a band even for a mono block, so the second row is needed
    // there too.
    chunks::Scratch low, high;
    float* lowBand[2] { low[0], low[1] };
    float* highBand[2] { high[0], high[1] };

    chunks::processInChunks (block, [&] (float* const* samples, size_t numChannels, size_t n)
    {
        split (samples, lowBand, highBand, numChannels, n);
    },
    [&] (size_t c, float* x, size_t n)
    {
        // At rest on the untouched signal the pass gives x exactly.
        chunks::Scratch ramps;
        if (! chunks::fillUnlessAtRest ({ &airMix, &airGain }, c, 0.0f, ramps, n))
            return;

        const auto* mix = ramps[0];
        const auto* drive = ramps[1];
        const auto* lo = lowBand[c];
        const auto* hi = highBand[c];

        for (size_t i = 0; i < n; ++i)
        {
            const auto s = fastmath::tanh (hi[i] * drive[i]);
            const auto r = (s * 1.2f + lo[i]) * 0.92f;

            x[i] = (1.0f - mix[i]) * x[i] + r * mix[i];
        }
    });
}
