#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstddef>
#include <iterator>

// 4x up- and down-sampling through two cascaded 2x half-band polyphase IIR stages, with the
// filters that juce::dsp::Oversampling<float> designs at maximum quality and its arithmetic,
// so the output is the same to the bit. JUCE filters each channel and each polyphase branch
// in turn; here both channels and both branches of a stage share one four-lane register, and
// both stages of a direction run in one pass over the block, so that their dependency chains
// overlap.
class Oversampler
{
public:
    static constexpr size_t factor = 4;

    // Designs the filters, sizes the oversampled buffer for blocks of up to maxBlockSize host
    // samples of one or two channels, and clears the state. Allocates.
    void prepare (size_t maxBlockSize, size_t numChannels);

    // Clears the filter state, as if only silence had been seen.
    void reset() noexcept;

    // True when no filter state could still be heard (after each block, state below 1e-8 is
    // rounded to zero anyway).
    bool hasNegligibleState() const noexcept;

    // Up-samples a block of at most the prepared size and channels into the oversampled
    // buffer and returns that part of it (the input's channels, four times its samples).
    // A mono block on a stereo oversampler leaves the second channel's state as it was.
    juce::dsp::AudioBlock<float> processUp (const juce::dsp::AudioBlock<const float>& input) noexcept;

    // Down-samples the oversampled buffer, as processUp left it or as changed in place since,
    // into output, which has the channels and samples of the block given to processUp.
    void processDown (juce::dsp::AudioBlock<float>& output) noexcept;

    // At the host rate, fractional; 0 before the first prepare.
    float latency() const noexcept { return latencySamples; }

private:
    // Lanes: the first and the second channel's direct branch, then their delayed branch.
    using Lanes = float __attribute__ ((vector_size (16)));

    // The first-order all-pass sections of one direction of one 2x stage, both channels and
    // both branches side by side. With an odd number of sections the direct branch has the
    // extra one, which the delayed lanes pass by.
    template <size_t directSections, size_t delayedSections>
    struct Branches
    {
        static_assert (directSections == delayedSections || directSections == delayedSections + 1);

        Lanes alpha[directSections];
        Lanes state[directSections];

        void design (float normalisedTransitionWidth, float stopbandAmplitudeDb);
        Lanes run (Lanes input) noexcept;
        void snapToZero() noexcept;
        bool hasNegligibleState() const noexcept;
        void clear() noexcept { std::fill (std::begin (state), std::end (state), Lanes {}); }
    };

    static bool lanesNegligible (Lanes lanes) noexcept;

    // The section counts that JUCE's design gives for the settings of each stage.
    using FirstUp = Branches<4, 3>;
    using SecondUp = Branches<3, 2>;
    using SecondDown = Branches<2, 2>;
    using FirstDown = Branches<3, 3>;

    struct UpState
    {
        FirstUp first;
        SecondUp second;
    };

    struct DownState
    {
        SecondDown second;
        FirstDown first;
        Lanes secondDelayed; // each stage's last delayed-branch output, a lane per channel
        Lanes firstDelayed;
    };

    // For a mono block the second channel's lanes repeat the first's from the same state, so
    // that they write the same values; afterwards the second channel's state is put back.
    template <typename State>
    static State pairedState (const State& state, size_t numChannels) noexcept;
    template <typename State>
    static State keptState (const State& before, const State& after, size_t numChannels) noexcept;

    UpState up {};
    DownState down {};
    juce::AudioBuffer<float> oversampled;
    size_t maxHostBlockSize = 0;
    float latencySamples = 0.0f;
};
