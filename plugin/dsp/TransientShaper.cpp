#include "plugin/dsp/TransientShaper.h"

#include "plugin/dsp/ChunkLoops.h"

#include <algorithm>
#include <cmath>

void TransientShaper::prepare (double sampleRate, int /*maxBlockSize*/, int numChannels)
{
    const auto channels = (size_t) numChannels;
    lp.assign (channels, 0.0f);
    fast.assign (channels, 0.0f);
    slow.assign (channels, 0.0f);

    punchAmount.reset (sampleRate, 0.02);

    const auto fs = (float) sampleRate;
    lpCoefficient = std::exp (-753.98224f / fs); // one pole at 120 Hz: 2 * pi * 120
    fastCoefficient = std::exp (-1.0f / (0.002f * fs));
    slowCoefficient = std::exp (-1.0f / (0.08f * fs));
}

void TransientShaper::reset() noexcept
{
    for (auto* state : { &lp, &fast, &slow })
        std::fill (state->begin(), state->end(), 0.0f);
}

void TransientShaper::setTargets (float punch) noexcept
{
    punchAmount.setTargetValue (juce::jlimit (0.0f, 1.0f, punch));
}

void TransientShaper::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    // The followers first, then the gain over the whole chunk.
    chunks::Scratch fastEnvelope, slowEnvelope;

    chunks::processInChunks (block, [&] (float* const* samples, size_t numChannels, size_t n)
    {
        followEnvelopes (samples, fastEnvelope, slowEnvelope, numChannels, n);
    },
    [&] (size_t c, float* x, size_t n)
    {
        // With no punch the gain is exactly 1.
        chunks::Scratch ramp;
        if (! chunks::fillUnlessAtRest ({ &punchAmount }, c, 0.0f, ramp, n))
            return;

        const auto* p = ramp[0];
        const auto* fe = fastEnvelope[c];
        const auto* se = slowEnvelope[c];

        for (size_t i = 0; i < n; ++i)
        {
            const auto rootFast = std::sqrt (fe[i]);
            const auto rootSlow = std::sqrt (se[i]);
            const auto t = rootFast > rootSlow ? 1.0f - rootSlow / std::max (rootFast, 1e-6f) : 0.0f;
            const auto g = std::min (p[i] * 1.4f * t + 1.0f, 4.0f);

            x[i] = x[i] * g;
        }
    });
}

void TransientShaper::followEnvelopes (float* const* samples, chunks::Scratch& fastEnvelope, chunks::Scratch& slowEnvelope,
                                       size_t numChannels, size_t n) noexcept
{
    using Pair = chunks::FloatPair;

    const float* in[2] { samples[0], samples[1] };
    chunks::pairChannels (in, numChannels);

    // Written as y + (1 - c) (u - y): with c this close to 1 the form c y + (1 - c) u would
    // round the slow follower far worse.
    const auto rise = [] (float coefficient) { return Pair { 1.0f - coefficient, 1.0f - coefficient }; };
    const auto lowRise = rise (lpCoefficient), fastRise = rise (fastCoefficient), slowRise = rise (slowCoefficient);

    // A mono block's second lane repeats the first.
    const auto second = numChannels > 1 ? 1 : 0;
    Pair low { lp[0], lp[(size_t) second] };
    Pair f { fast[0], fast[(size_t) second] };
    Pair s { slow[0], slow[(size_t) second] };

    // Each update's multiply and add become one where the processor has fused multiply-adds.
    wideVectors::run ([&]
    {
        auto lowLevel = low, fastLevel = f, slowLevel = s;

        for (size_t i = 0; i < n; ++i)
        {
            const Pair x { in[0][i], in[1][i] };
            lowLevel = (x - lowLevel) * lowRise + lowLevel;

            // The detector ignores the content below about 120 Hz.
            const auto d = x - lowLevel;
            const auto e = d * d;

            fastLevel = fastRise * (e - fastLevel) + fastLevel;
            slowLevel = slowRise * (e - slowLevel) + slowLevel;
            fastEnvelope[0][i] = fastLevel[0];
            fastEnvelope[1][i] = fastLevel[1];
            slowEnvelope[0][i] = slowLevel[0];
            slowEnvelope[1][i] = slowLevel[1];
        }

        low = lowLevel;
        f = fastLevel;
        s = slowLevel;
    });

    for (size_t c = 0; c < numChannels; ++c)
    {
        lp[c] = low[(int) c];
        fast[c] = f[(int) c];
        slow[c] = s[(int) c];
    }
}
