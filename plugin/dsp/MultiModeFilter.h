#pragma once

#include "plugin/dsp/NonFinite.h"
#include "plugin/dsp/Settling.h"
#include "plugin/dsp/SvfSteps.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

enum class FilterMode
{
    lowShelf = 0,
    highPass = 1,
    bandShelf = 2,
    lowPass = 3,
    highShelf = 4
};

// Two-pole state-variable filter in topology-preserving form. The state and coefficients are
// double precision so that a shelf at a few kHz stays clean at four times the host rate.
//
// The shelf gain is one ramp shared by every channel that advances three steps per sample:
// its ramp length in samples is a third of the nominal time on the first channel, and the
// second channel, processed after the first, sees the ramp further on.
class MultiModeFilter
{
public:
    MultiModeFilter();

    // Clears the state for numChannels channels and sets the gain ramp to 100 ms, at rest.
    void prepare (double sampleRate, int numChannels);

    // Clears the state of the prepared channels; coefficients and the gain ramp stay.
    void reset() noexcept;
    bool hasFiniteState() const noexcept { return nonFinite::allFinite (s1) && nonFinite::allFinite (s2); }

    // A stale state counts for nothing: the inputs it would be rebuilt from count instead.
    bool hasNegligibleState() const noexcept
    {
        if (stateIsStale)
            return std::all_of (history.begin(), history.end(),
                                [] (const auto& channel) { return settling::allBelow (channel, settling::negligibleFilterState); });

        return settling::allBelow (s1, settling::negligibleFilterState) && settling::allBelow (s2, settling::negligibleFilterState);
    }

    void setMode (FilterMode newMode) noexcept { mode = newMode; }

    // Recomputes the coefficients; q is the damping offset (the resonance term is 1 - q).
    void setCutoff (float cutoffHz, float q) noexcept;

    // Clamps to -100 .. 100 dB and heads the gain ramp for 10^(dB / 20) - 1; a new ramp
    // starts only when that target changes.
    void setGainDecibels (float gainDb) noexcept;

    // The same as handing setGainDecibels, one by one, a run of values whose smallest is
    // lowest, largest highest and last last, without a power for each.
    void followGainDecibels (float lowest, float highest, float last) noexcept;

    // The gain in dB at once, with no ramp toward it.
    void settleAtGainDecibels (float gainDb) noexcept;

    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    float getGainDecibels() const noexcept { return gainDb; }
    const juce::SmoothedValue<float>& getGainRamp() const noexcept { return gain; }

private:
    void updateCoefficients() noexcept;
    static float gainTarget (float clampedDb) noexcept;

    // Keeps the block's input in the history, and rebuilds the state from it when it is stale.
    void remember (const juce::dsp::AudioBlock<float>& block) noexcept;
    void rebuildState (size_t numChannels) noexcept;

    template <FilterMode filterMode>
    void processChunk (float* const* samples, const float* const* gains, size_t numChannels, size_t n) noexcept;

    float sampleRate = 44100.0f;
    float q = 0.1f;
    float cutoff = 1000.0f;
    float gainDb = 0.0f;
    juce::SmoothedValue<float> gain;
    double omega = 0.0;
    double twoFs = 0.0, halfT = 0.0;
    double g = 0.0, R = 0.0, twoR = 0.0, h = 0.0;

    SvfSteps steps; // the same filter, as a state-space step
    SvfTwoSteps twoSteps; // and two samples at a time
    FilterMode mode = FilterMode::lowPass;
    std::vector<double> s1, s2;

    // While a shelf's gain rests at exactly 0 its output is its input, and the state, needed
    // again only once the gain moves, is left standing. It is then rebuilt from the last
    // inputs: the filter's response to anything older has died away far below float
    // resolution (below 1e-25 at 4 x 48 kHz, 1e-11 at 4 x 192 kHz).
    static constexpr size_t historyLength = 1024;
    std::array<std::array<float, historyLength>, 2> history {};
    size_t historyEnd = 0; // where the next sample goes
    bool stateIsStale = false;
};
