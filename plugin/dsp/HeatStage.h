#pragma once

#include "plugin/dsp/LinkwitzRiley.h"
#include "plugin/dsp/RampPair.h"

#include <juce_dsp/juce_dsp.h>

// Heat: scales the signal by 0.96 and blends in an arctangent curve whose drive and wet share
// rise together. The wet term has a small-signal gain of pi / 2 whatever the drive and never
// exceeds pi * pi / (4 * 0.12 * drive) in magnitude.
class HeatStage
{
public:
    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    // Heat 0 .. 30, taken as dB of drive; the wet share is Heat / 30.
    void setTargets (float heat) noexcept;

    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    // True while a ramp of one of the first numChannels channels is still moving. The curve
    // keeps nothing of past input, so the stage is at rest whenever it is not gliding.
    bool isGliding (size_t numChannels) const noexcept { return heatGain.isSmoothing (numChannels) || heatMix.isSmoothing (numChannels); }
    bool isAtRest (size_t numChannels) const noexcept { return ! isGliding (numChannels); }

    // Ends the glides: the ramps stand at their targets. No allocation.
    void settle() noexcept
    {
        heatGain.settle();
        heatMix.settle();
    }

    RampPair heatGain; // 10 ms
    RampPair heatMix;  // 10 ms
};

// Fourth-order Linkwitz-Riley low-pass after the Heat pass; its corner moves from 20 kHz at
// Heat 0 down to 16 kHz at Heat 30 in one step per block.
class TopEndFilter
{
public:
    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    void setHeat (float heat) noexcept;

    // Clears the filter state; the corner stays. No allocation.
    void reset() noexcept { filter.reset(); }
    bool hasFiniteState() const noexcept { return filter.hasFiniteState(); }

    // Its corner moves in one step, so it never glides; at rest once its state is negligible.
    bool isAtRest() const noexcept { return filter.hasNegligibleState(); }

    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    // For the stage right after it: n samples through this filter (in place) and straight
    // on through that stage's crossover, in one loop. endBlock after the last chunk.
    void processThenSplit (LinkwitzRiley& crossover, float* const* samples, float* const* low, float* const* high,
                           size_t numChannels, size_t n) noexcept
    {
        filter.lowPassThenSplit (crossover, samples, low, high, numChannels, n);
    }

    void endBlock() noexcept { filter.snapToZero(); }

    float getCornerHz() const noexcept { return filter.getCutoffFrequency(); }

private:
    LinkwitzRiley filter;
};

// Bounds every sample to -0.96 .. 0.96; a NaN passes unchanged.
void applyOutputLimiter (juce::dsp::AudioBlock<float>& block) noexcept;
