#pragma once

#include "plugin/dsp/ChunkLoops.h"
#include "plugin/dsp/MultiModeFilter.h"
#include "plugin/dsp/NonFinite.h"
#include "plugin/dsp/RampPair.h"
#include "plugin/dsp/Settling.h"

#include <vector>

// Level-dependent lift followed by a high shelf near 4 kHz. An RMS follower tracks the
// signal; the quieter it is between -6 and -40 dB RMS, the more it is raised, by up to
// 1 + 0.6 * v * v at lift amount v. The shelf's gain in dB follows shelfGainDb.
class IgniteStage
{
public:
    IgniteStage();

    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    // Lift amount for a control value 0 .. 100 (0 .. 1.5).
    void setAmount (float amount) noexcept;

    // Clears the follower and the shelf's state; settings and ramps stay. No allocation.
    void reset() noexcept;
    // Ends the glides: the lift and the shelf's target stand at their targets, and the shelf
    // at its target's gain. No allocation.
    void settle() noexcept;
    bool hasFiniteState() const noexcept { return nonFinite::allFinite (envelope) && filter.hasFiniteState(); }

    // True while the lift, the shelf's target or the shelf's own gain is still moving for the
    // first numChannels channels, or the shelf has yet to hear of its target: a stage prepared
    // after its targets were set holds them at once, and its shelf follows only as it runs.
    bool isGliding (size_t numChannels) const noexcept
    {
        return liftAmount.isSmoothing (numChannels) || shelfGainDb.isSmoothing (numChannels) || filter.getGainRamp().isSmoothing()
            || ! shelfGainDb.restsAt (0, filter.getGainDecibels());
    }

    // Not gliding, and holding nothing of past input that could still be heard. A follower's
    // level only moves the lift where it is above -40 dB RMS, by at most 1e4 times its size
    // in relative terms there: 1e-18 of mean square keeps the change below -200 dBFS.
    bool isAtRest (size_t numChannels) const noexcept
    {
        return ! isGliding (numChannels) && settling::allBelow (envelope, 1.0e-18) && filter.hasNegligibleState();
    }

    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    RampPair liftAmount;  // v, 20 ms
    RampPair shelfGainDb; // w in dB, 20 ms; the engine sets its targets directly

private:
    // Runs the mean-square followers over a chunk and keeps their values.
    void followLevel (float* const* samples, chunks::Scratch& meanSquare, size_t numChannels, size_t n) noexcept;

    // Hands the shelf the w of every sample of the block (advancing the shelfGainDb ramps).
    void followShelfGain (size_t numChannels, size_t numSamples) noexcept;

    static constexpr float envelopeTimeMs = 20.0f;
    static constexpr float lowThresholdDb = -40.0f;
    static constexpr float highThresholdDb = -6.0f;
    static constexpr float shelfCutoffHz = 4000.0f;
    static constexpr float shelfQ = 0.01f;

    std::vector<float> envelope;
    float envelopeCoefficient = 0.0f;
    MultiModeFilter filter;
};
