#pragma once

// The tone chain written the plain way: one sample at a time, JUCE's own filters and ramps,
// the library's arctangent, tangent and logarithm. It is the yardstick for the optimised
// ToneEngine and deliberately repeats its arithmetic; it is not used by the product.

#include "plugin/dsp/ToneEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

namespace reference
{
    using Ramp = std::array<juce::SmoothedValue<float>, 2>;

    struct ShelfFilter
    {
        void prepare (double sampleRate, int numChannels);
        void setGainDecibels (float gainDb);
        void process (juce::dsp::AudioBlock<float>& block);

        float sampleRate = 44100.0f;
        float q = 0.1f;
        float gainDb = 0.0f;
        juce::SmoothedValue<float> gain;
        double halfT = 0.0, twoFs = 0.0;
        double g = 0.0, twoR = 0.0, h = 0.0;
        std::vector<double> s1, s2;
    };

    struct Ignite
    {
        void prepare (double sampleRate, int numChannels);
        void process (juce::dsp::AudioBlock<float>& block);

        Ramp lift, shelfDb;
        std::vector<float> envelope;
        float coefficient = 0.0f;
        ShelfFilter filter;
    };

    class ToneChain
    {
    public:
        // At factor x hostSampleRate (1, 2, 4, 8 or 16).
        void prepare (double hostSampleRate, int maxBlockSize, int numChannels, int factor = 4);
        void setTargets (const ToneSettings& settings);
        void process (juce::dsp::AudioBlock<float>& hostBlock);

    private:
        std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
        Ignite igniteFirst, igniteSecond;

        Ramp punchAmount;
        std::vector<float> punchLow, punchFast, punchSlow;
        float punchA = 0.0f, punchCf = 0.0f, punchCs = 0.0f;

        Ramp airGain, airMix;
        std::array<juce::dsp::LinkwitzRileyFilter<float>, 2> airCrossover;
        juce::dsp::LinkwitzRileyFilter<float> topEndFilter;
        std::array<juce::dsp::LinkwitzRileyFilter<float>, 2> weightCrossover;
        Ramp weightDrive, weightMix;
        Ramp heatGain, heatMix;
    };
}
