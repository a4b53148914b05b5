#pragma once

#include "plugin/dsp/ChunkLoops.h"
#include "plugin/dsp/NonFinite.h"
#include "plugin/dsp/Settling.h"
#include "plugin/dsp/SvfSteps.h"

// Fourth-order Linkwitz-Riley filter with the coefficients and the arithmetic of
// juce::dsp::LinkwitzRileyFilter, so its output is the same to the bit, but with the step
// inline and both channels side by side in one register, a chunk at a time.
class LinkwitzRiley
{
public:
    // Clears the state of both channels.
    void prepare (double newSampleRate, float cutoffHz) noexcept;

    void setCutoffFrequency (float cutoffHz) noexcept;
    float getCutoffFrequency() const noexcept { return cutoff; }

    // Clears the state of both channels; the corner stays.
    void reset() noexcept { state = State { Pair {}, Pair {}, Pair {}, Pair {} }; }
    bool hasFiniteState() const noexcept { return nonFinite::lanesFinite ({ state.s1, state.s2, state.s3, state.s4 }); }
    bool hasNegligibleState() const noexcept
    {
        return settling::lanesBelow ({ state.s1, state.s2, state.s3, state.s4 }, settling::negligibleFilterState);
    }

    // Low-pass and high-pass outputs of n samples of each channel; low + high has the
    // all-pass response. One or two channels; the outputs have a row for each.
    void split (float* const* input, float* const* low, float* const* high, size_t numChannels, size_t n) noexcept;

    // The low-pass output only; output may be the input.
    void lowPass (float* const* input, float* const* output, size_t numChannels, size_t n) noexcept;

    // This filter's low-pass output (written back to samples) straight on through next's
    // split, in one loop, so that the two filters' dependency chains overlap.
    void lowPassThenSplit (LinkwitzRiley& next, float* const* samples, float* const* low, float* const* high,
                           size_t numChannels, size_t n) noexcept;

    // Rounds state below 1e-8 in magnitude to zero, as JUCE's filter does after every block.
    void snapToZero() noexcept;

private:
    using Pair = chunks::FloatPair;

    struct Coefficients
    {
        Pair g, R2, h, gPlusR2;
    };

    struct State
    {
        Pair s1, s2, s3, s4;
    };

    struct Bands
    {
        Pair low, high;
    };

    static Bands step (const Coefficients& k, State& s, Pair x) noexcept
    {
        const auto yH = (x - k.gPlusR2 * s.s1 - s.s2) * k.h;
        const auto yB = k.g * yH + s.s1;
        s.s1 = k.g * yH + yB;
        const auto yL = k.g * yB + s.s2;
        s.s2 = k.g * yB + yL;

        const auto yH2 = (yL - k.gPlusR2 * s.s3 - s.s4) * k.h;
        const auto yB2 = k.g * yH2 + s.s3;
        s.s3 = k.g * yH2 + yB2;
        const auto yL2 = k.g * yB2 + s.s4;
        s.s4 = k.g * yB2 + yL2;

        return { yL2, yL - k.R2 * yB + yH - yL2 };
    }

    // The state with the second lane repeating the first for a mono block, and back.
    State pairedState (size_t numChannels) const noexcept;
    void keepState (const State& paired, size_t numChannels) noexcept;

    double sampleRate = 44100.0;
    float cutoff = 2000.0f;
    Coefficients coefficients {};
    State state {};
};

// The low-pass output of the same filter in double precision, each section as a state-space
// step, for a band that need not match JUCE's arithmetic to the bit: run alone, the ladder's
// long chain of dependent operations from one sample to the next sets its pace, and this
// form, taking two samples per step, has a sixth of that chain per sample.
class LinkwitzRileyLowPass
{
public:
    // Clears the state of both channels.
    void prepare (double sampleRate, float cutoffHz) noexcept;

    // Output may be the input.
    void lowPass (float* const* input, float* const* output, size_t numChannels, size_t n) noexcept;

    // Clears the state of both channels; the corner stays.
    void reset() noexcept { first1 = first2 = second1 = second2 = Pair {}; }
    bool hasFiniteState() const noexcept { return nonFinite::lanesFinite ({ first1, first2, second1, second2 }); }
    bool hasNegligibleState() const noexcept
    {
        return settling::lanesBelow ({ first1, first2, second1, second2 }, settling::negligibleFilterState);
    }

private:
    using Pair = chunks::DoublePair;

    SvfSteps steps;
    SvfTwoSteps twoSteps;
    Pair first1 {}, first2 {}, second1 {}, second2 {}; // each section's two states, a lane per channel
};
