#include "plugin/dsp/BandStages.h"

#include "plugin/dsp/SampleLoop.h"

#include <cmath>

namespace
{
    juce::dsp::ProcessSpec makeSpec (double sampleRate, int maxBlockSize, int numChannels)
    {
        return { sampleRate, (juce::uint32) maxBlockSize, (juce::uint32) numChannels };
    }

    // Splits each sample and lets shape (x, low, high, drive, mix) rebuild it, with the drive
    // and mix ramps of its channel advanced once per sample.
    template <typename Shape>
    void processBand (juce::dsp::AudioBlock<float>& block, BandSplitter& splitter,
                      RampPair& drive, RampPair& mix, Shape&& shape)
    {
        transformEachSample (block, [&] (size_t channel, float x)
        {
            const auto d = drive[channel].getNextValue();
            const auto m = mix[channel].getNextValue();

            float low, high;
            splitter.split (channel, x, low, high);

            return shape (x, low, high, d, m);
        });
    }
}

void BandSplitter::prepare (const juce::dsp::ProcessSpec& spec, float cutoffHz)
{
    for (auto& filter : filters)
    {
        filter.prepare (spec);
        filter.setCutoffFrequency (cutoffHz);
    }
}

//==============================================================================
void WeightStage::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    weightCrossover.prepare (makeSpec (sampleRate, maxBlockSize, numChannels), 500.0f);
    weightDrive.reset (sampleRate, 0.01);
    weightMix.reset (sampleRate, 0.01);
}

void WeightStage::setTargets (float weight) noexcept
{
    const auto driveDb = weight * 0.4f * 0.05f;
    weightDrive.setTargetValue (juce::Decibels::decibelsToGain (driveDb));
    weightMix.setTargetValue (weight * 0.4f * 0.01f);
}

void WeightStage::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    processBand (block, weightCrossover, weightDrive, weightMix, [] (float x, float low, float, float d, float m)
    {
        const auto t = std::atan (d * low) * juce::MathConstants<float>::pi;
        const auto u = (1.0f - m) * low + m * t;

        // Only the low band changes: at m = 0 this returns x exactly.
        return (u - low) + x;
    });
}

//==============================================================================
void AirStage::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    airGain.reset (sampleRate, 0.02);
    airGain.setCurrentAndTargetValue (1.0f);
    airMix.reset (sampleRate, 0.02);
    airMix.setCurrentAndTargetValue (0.0f);
    airCrossover.prepare (makeSpec (sampleRate, maxBlockSize, numChannels), 8000.0f);
}

void AirStage::setTargets (float air) noexcept
{
    const auto driveDb = air * 0.8f;
    airGain.setTargetValue (juce::Decibels::decibelsToGain (driveDb));
    airMix.setTargetValue (driveDb > 0.0f ? 1.0f : 0.0f);
}

void AirStage::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    processBand (block, airCrossover, airGain, airMix, [] (float x, float low, float high, float g, float m)
    {
        const auto s = std::tanh (high * g);
        const auto r = (s * 1.2f + low) * 0.92f;

        return (1.0f - m) * x + r * m;
    });
}
