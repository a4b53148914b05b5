#include "plugin/dsp/HeatStage.h"

#include "plugin/dsp/SampleLoop.h"

#include <cmath>

void HeatStage::prepare (double sampleRate, int /*maxBlockSize*/, int /*numChannels*/)
{
    heatGain.reset (sampleRate, 0.01);
    heatMix.reset (sampleRate, 0.01);
}

void HeatStage::setTargets (float heat) noexcept
{
    heatGain.setTargetValue (juce::Decibels::decibelsToGain (heat));
    heatMix.setTargetValue (heat / 30.0f);
}

void HeatStage::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    transformEachSample (block, [this] (size_t channel, float x)
    {
        const auto a = heatGain[channel].getNextValue() * 0.12f;
        const auto k = 0.5f / a;
        const auto m = heatMix[channel].getNextValue();

        // The dry share is scaled too, so Heat 0 still lowers the level by 0.96.
        const auto xs = x * 0.96f;
        const auto t = std::atan (xs * a) * juce::MathConstants<float>::pi * k;

        return (1.0f - m) * xs + t * m;
    });
}

//==============================================================================
void TopEndFilter::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    filter.prepare ({ sampleRate, (juce::uint32) maxBlockSize, (juce::uint32) numChannels });
    filter.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    filter.setCutoffFrequency (20000.0f);
}

void TopEndFilter::setHeat (float heat) noexcept
{
    filter.setCutoffFrequency (20000.0f - heat * 4000.0f / 30.0f);
}

void TopEndFilter::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

//==============================================================================
void applyOutputLimiter (juce::dsp::AudioBlock<float>& block) noexcept
{
    constexpr auto ceiling = 0.96f;

    transformEachSample (block, [] (size_t, float x)
    {
        // Written as two comparisons so that a NaN, failing both, passes unchanged.
        if (x > ceiling)
            return ceiling;

        if (x < -ceiling)
            return -ceiling;

        return x;
    });
}
