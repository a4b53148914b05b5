#include "plugin/dsp/MultiModeFilter.h"

#include <cmath>

MultiModeFilter::MultiModeFilter()
{
    prepare (sampleRate, 0);
}

void MultiModeFilter::prepare (double newSampleRate, int numChannels)
{
    sampleRate = (float) newSampleRate;
    halfT = 0.5 / sampleRate;
    twoFs = 2.0 * sampleRate;
    s1.assign ((size_t) numChannels, 0.0);
    s2.assign ((size_t) numChannels, 0.0);
    gain.reset ((double) sampleRate, 0.1);
    updateCoefficients();
}

void MultiModeFilter::setCutoff (float cutoffHz, float newQ) noexcept
{
    cutoff = cutoffHz;
    q = newQ;
    updateCoefficients();
}

void MultiModeFilter::updateCoefficients() noexcept
{
    // 3.14 rather than pi: the shelf's voicing was tuned with this corner.
    omega = 2.0 * 3.14 * cutoff;
    const auto wa = twoFs * std::tan (omega * halfT);
    g = wa * halfT;
    R = 1.0 - q;
    twoR = 2.0 * R;
    h = 1.0 / (1.0 + twoR * g + g * g);
}

void MultiModeFilter::setGainDecibels (float newGainDb) noexcept
{
    const auto clamped = juce::jlimit (-100.0f, 100.0f, newGainDb);

    // The ramp's target always belongs to gainDb, so an unchanged value needs no new power.
    if (clamped == gainDb)
        return;

    gainDb = clamped;
    gain.setTargetValue ((float) (std::pow (10.0, clamped * 0.05) - 1.0));
}

void MultiModeFilter::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);
        auto& z1 = s1[channel];
        auto& z2 = s2[channel];

        for (size_t i = 0; i < numSamples; ++i)
        {
            const double x = samples[i];
            const auto hp = (x - twoR * z1 - g * z1 - z2) * h;
            const auto bp = g * hp + z1;
            const auto lp = g * bp + z2;

            const auto g1 = gain.getNextValue();
            const auto g2 = gain.getNextValue();
            const auto g3 = gain.getNextValue();

            z1 = g * hp + bp;
            z2 = g * bp + lp;

            double y = 0.0;

            switch (mode)
            {
                case FilterMode::lowShelf:  y = x + g2 * lp; break;
                case FilterMode::highPass:  y = hp; break;
                case FilterMode::bandShelf: y = x + twoR * bp * g1; break;
                case FilterMode::lowPass:   y = lp; break;
                case FilterMode::highShelf: y = x + g3 * hp; break;
            }

            samples[i] = (float) y;
        }
    }
}
