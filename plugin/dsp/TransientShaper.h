#pragma once

#include "plugin/dsp/ChunkLoops.h"
#include "plugin/dsp/NonFinite.h"
#include "plugin/dsp/RampPair.h"
#include "plugin/dsp/Settling.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// Punch: raises the onset of transients. Two mean-square followers (2 ms and 80 ms) track the
// signal above about 120 Hz; while the fast one leads (an attack) the sample is amplified in
// proportion to how far the slow one lags, by up to 1 + 1.4 * amount. The gain depends only
// on the ratio of the two followers, so it is the same at any level.
class TransientShaper
{
public:
    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    // Punch 0 .. 1.
    void setTargets (float punch) noexcept;

    // Clears the detector and both followers; settings and ramps stay. No allocation.
    void reset() noexcept;
    bool hasFiniteState() const noexcept
    {
        return nonFinite::allFinite (lp) && nonFinite::allFinite (fast) && nonFinite::allFinite (slow);
    }

    // True while the amount of one of the first numChannels channels is still moving.
    bool isGliding (size_t numChannels) const noexcept { return punchAmount.isSmoothing (numChannels); }

    // Ends the glide: the amount stands at its target. No allocation.
    void settle() noexcept { punchAmount.settle(); }

    // Not gliding, and holding nothing of past input that could still be heard. The gain
    // follows the ratio of the followers' roots, so a leftover mean square r can move an
    // onset's sample by up to 1.4 sqrt (r) times sqrt (2 ms x rate) (at most 55, at 4 x 384
    // kHz), and the output trim adds up to 10 times that: 1e-26 keeps it below -200 dBFS.
    // The slow follower needs about five seconds after a loud tail to get there.
    bool isAtRest (size_t numChannels) const noexcept
    {
        return ! isGliding (numChannels) && settling::allBelow (lp, 1.0e-20) && settling::allBelow (fast, 1.0e-26)
            && settling::allBelow (slow, 1.0e-26);
    }

    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    RampPair punchAmount; // 20 ms

private:
    // Runs the detector's low-pass and both followers over a chunk and keeps the followers' values.
    void followEnvelopes (float* const* samples, chunks::Scratch& fastEnvelope, chunks::Scratch& slowEnvelope,
                          size_t numChannels, size_t n) noexcept;

    std::vector<float> lp, fast, slow;
    float lpCoefficient = 0.0f;
    float fastCoefficient = 0.0f;
    float slowCoefficient = 0.0f;
};
