#pragma once

#include "plugin/dsp/HeatStage.h"
#include "plugin/dsp/LinkwitzRiley.h"
#include "plugin/dsp/RampPair.h"

#include <juce_dsp/juce_dsp.h>

// Weight: bends the band below 500 Hz through pi * atan (drive * low) and blends it in,
// leaving the rest of the spectrum untouched.
class WeightStage
{
public:
    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    // Weight 0 .. 100: drive 1 .. 1.2589 and wet amount 0 .. 0.4.
    void setTargets (float weight) noexcept;

    // Clears the filter state; settings and ramps stay. No allocation.
    void reset() noexcept { weightCrossover.reset(); }
    // Ends the glides: the ramps stand at their targets. No allocation.
    void settle() noexcept
    {
        weightDrive.settle();
        weightMix.settle();
    }
    bool hasFiniteState() const noexcept { return weightCrossover.hasFiniteState(); }

    // True while a ramp of one of the first numChannels channels is still moving.
    bool isGliding (size_t numChannels) const noexcept
    {
        return weightDrive.isSmoothing (numChannels) || weightMix.isSmoothing (numChannels);
    }

    // Not gliding, and holding nothing of past input that could still be heard.
    bool isAtRest (size_t numChannels) const noexcept { return ! isGliding (numChannels) && weightCrossover.hasNegligibleState(); }

    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    RampPair weightDrive; // 10 ms
    RampPair weightMix;   // 10 ms

private:
    LinkwitzRileyLowPass weightCrossover; // 500 Hz, low band only
};

// Air: drives the band above 8 kHz into tanh and rebuilds the signal from the clean low band
// and 1.2 times the saturated high band, all scaled by 0.92. At Air 0 it crossfades back to
// the untouched signal.
class AirStage
{
public:
    // Also puts the drive at rest at 1 and the crossfade at rest at 0 (untouched signal).
    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    // Air 0 .. 10: drive 1 .. 2.5119; any Air above 0 switches the rebuilt signal fully in.
    void setTargets (float air) noexcept;

    // Clears the filter state; settings and ramps stay. No allocation.
    void reset() noexcept { airCrossover.reset(); }
    // Ends the glides: the ramps stand at their targets. No allocation.
    void settle() noexcept
    {
        airGain.settle();
        airMix.settle();
    }
    bool hasFiniteState() const noexcept { return airCrossover.hasFiniteState(); }

    // True while a ramp of one of the first numChannels channels is still moving.
    bool isGliding (size_t numChannels) const noexcept { return airGain.isSmoothing (numChannels) || airMix.isSmoothing (numChannels); }

    // Not gliding, and holding nothing of past input that could still be heard.
    bool isAtRest (size_t numChannels) const noexcept { return ! isGliding (numChannels) && airCrossover.hasNegligibleState(); }

    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    // The same after running the block through the top-end filter, whose loop it shares.
    void process (juce::dsp::AudioBlock<float>& block, TopEndFilter& topEnd) noexcept;

    RampPair airGain; // 20 ms
    RampPair airMix;  // 20 ms

private:
    // split (samples, low, high, numChannels, n) fills the bands of a chunk.
    template <typename Split>
    void processChunks (juce::dsp::AudioBlock<float>& block, Split&& split) noexcept;

    LinkwitzRiley airCrossover; // 8 kHz
};
