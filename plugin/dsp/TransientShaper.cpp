#include "plugin/dsp/TransientShaper.h"

#include "plugin/dsp/SampleLoop.h"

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

void TransientShaper::setTargets (float punch) noexcept
{
    punchAmount.setTargetValue (juce::jlimit (0.0f, 1.0f, punch));
}

void TransientShaper::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    transformEachSample (block, [this] (size_t channel, float x)
    {
        const auto p = punchAmount[channel].getNextValue();

        auto& low = lp[channel];
        low = (x - low) * (1.0f - lpCoefficient) + low;

        // The detector ignores the content below about 120 Hz.
        const auto d = x - low;
        const auto e = d * d;

        auto& f = fast[channel];
        auto& s = slow[channel];
        f = (1.0f - fastCoefficient) * (e - f) + f;
        s = (1.0f - slowCoefficient) * (e - s) + s;

        const auto rootFast = std::sqrt (f);
        const auto rootSlow = std::sqrt (s);
        const auto t = rootFast > rootSlow ? 1.0f - rootSlow / std::max (rootFast, 1e-6f) : 0.0f;
        const auto g = std::min (p * 1.4f * t + 1.0f, 4.0f);

        return x * g;
    });
}
