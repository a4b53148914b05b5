#pragma once

#include "plugin/dsp/ChunkLoops.h"
#include "plugin/dsp/NonFinite.h"
#include "plugin/dsp/RampPair.h"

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
