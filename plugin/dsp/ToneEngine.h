#pragma once

#include "plugin/dsp/BandStages.h"
#include "plugin/dsp/HeatStage.h"
#include "plugin/dsp/IgniteStage.h"
#include "plugin/dsp/Oversampler.h"
#include "plugin/dsp/TransientShaper.h"

#include <juce_dsp/juce_dsp.h>

struct ParameterPointers;

// Plain values of the five tone controls, in their parameter units.
struct ToneSettings
{
    float weight = 0.0f; // 0 .. 100
    float ignite = 0.0f; // 0 .. 100
    float punch = 0.0f;  // 0 .. 1
    float air = 0.0f;    // 0 .. 10
    float heat = 0.0f;   // 0 .. 30
};

// The tone chain at 1, 2, 4, 8 or 16 times the host rate: Weight, two Ignite stages, Heat with
// its top-end filter, Air, a fixed limiter and Punch, between up- and down-sampling.
class ToneEngine
{
public:
    // Rebuilds the oversampler for the factor (see Oversampler::isSupportedFactor) and readies
    // every stage for factor x hostSampleRate and blocks of up to factor x maxBlockSize
    // samples, clearing all filter and envelope state. Ramps come to rest at their previous
    // targets (Air at its neutral setting) and head for the next targets from there.
    // Allocates; call while no block is processed.
    void prepare (double hostSampleRate, int maxBlockSize, int numChannels, int factor = (int) Oversampler::defaultFactor);

    // As prepared; the default before the first prepare.
    int getFactor() const noexcept { return (int) oversampler.getFactor(); }

    // The parameters that updateParameters reads; they must outlive the engine's use of them.
    void bindParameters (const ParameterPointers& pointers) noexcept;

    // Reads Weight, Ignite, Punch, Air and Heat from the bound parameters and sets the targets.
    void updateParameters() noexcept;

    void setTargets (const ToneSettings& settings) noexcept;

    // Runs the chain in place on a block of at most the prepared number of channels. A block
    // longer than the prepared maximum is run in slices of that maximum. Lock- and
    // allocation-free. Should a slice leave a filter or follower with a value that is not a
    // finite number, or come out with such a sample, its output is silence and every filter
    // and follower starts again from silence, so that the damage ends with the slice.
    void process (juce::dsp::AudioBlock<float>& hostBlock) noexcept;

    // True while any control is still gliding toward the target it was last given, on the
    // first numChannels channels (all prepared channels by default).
    bool isGliding() const noexcept { return isGliding (preparedChannels); }
    bool isGliding (size_t numChannels) const noexcept;

    // Asked instead of process for a block of exact silence on every prepared channel: true
    // when the chain has come to rest, so that running it would give silence and keep nothing
    // that could still be heard (below -200 dBFS). The output is then silence and the block
    // need not run; what is left of the state is cleared the first time, so that the chain
    // wakes, on the next block it processes, exactly as from silence. Anything gliding (a new
    // target) keeps it awake.
    bool restsOnSilence (size_t numChannels) noexcept;

    // True from a restsOnSilence that answered true until the next processed block.
    bool isResting() const noexcept { return resting; }

    // Forgets every filter's and follower's state, as if only silence had been heard, for an
    // engine that takes over mid-stream from another. The controls stay where they are.
    // Lock- and allocation-free.
    void clearState() noexcept;

    // Ends every glide: each control stands at the target it was last given, as if it had
    // glided there. Lock- and allocation-free.
    void settle() noexcept;

    // The oversampler's latency at the host rate for the prepared factor (fractional); 0 at 1x
    // and before the first prepare.
    float getLatencyInSamples() const noexcept;

private:
    void processSlice (juce::dsp::AudioBlock<float>& hostSlice) noexcept;
    bool hasFiniteState() const noexcept;
    bool isAtRest (size_t numChannels) const noexcept;

    Oversampler oversampler;
    size_t maxHostBlockSize = 0;
    size_t preparedChannels = 0;
    bool resting = false;
    IgniteStage igniteFirst;
    IgniteStage igniteSecond;
    TransientShaper punch;
    AirStage air;
    TopEndFilter topEndFilter;
    WeightStage weight;
    HeatStage heat;

    const ParameterPointers* parameters = nullptr;
};
