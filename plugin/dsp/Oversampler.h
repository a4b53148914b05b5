#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <tuple>
#include <type_traits>

// Up- and down-sampling by 2, 4, 8 or 16 through cascaded 2x half-band polyphase IIR stages,
// with the filters that juce::dsp::Oversampling<float> designs at maximum quality and its
// arithmetic, so the output is the same to the bit; at 1 it passes the samples through. JUCE
// filters each channel and each polyphase branch in turn; here both channels and both branches
// of a stage share one four-lane register, and all stages of a direction run in one pass over
// the block, so that their dependency chains overlap.
class Oversampler
{
public:
    static constexpr size_t defaultFactor = 4;
    static constexpr size_t maxFactor = 16;

    // 1, 2, 4, 8 or 16.
    static bool isSupportedFactor (size_t factor) noexcept;

    // Designs the filters, sizes the oversampled buffer for blocks of up to maxBlockSize host
    // samples of one or two channels, and clears the state. A factor not offered asserts and
    // is taken as the default. Allocates.
    void prepare (size_t maxBlockSize, size_t numChannels, size_t factor = defaultFactor);

    // As prepared; the default before the first prepare.
    size_t getFactor() const noexcept { return (size_t) 1 << numStages; }

    // Clears the filter state, as if only silence had been seen.
    void reset() noexcept;

    // True when no filter state could still be heard (after each block, state below 1e-8 is
    // rounded to zero anyway).
    bool hasNegligibleState() const noexcept;

    // Up-samples a block of at most the prepared size and channels into the oversampled
    // buffer and returns that part of it (the input's channels, factor times its samples).
    // A mono block on a stereo oversampler leaves the second channel's state as it was.
    juce::dsp::AudioBlock<float> processUp (const juce::dsp::AudioBlock<const float>& input) noexcept;

    // Down-samples the oversampled buffer, as processUp left it or as changed in place since,
    // into output, which has the channels and samples of the block given to processUp.
    void processDown (juce::dsp::AudioBlock<float>& output) noexcept;

    // At the host rate, fractional; 0 at 1x and before the first prepare.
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

    // A down-sampling stage also keeps its delayed branch's last output, a lane per channel.
    template <size_t directSections, size_t delayedSections>
    struct Halver
    {
        Branches<directSections, delayedSections> branches;
        Lanes delayed;

        // The first two lanes: the mean of the direct branch's output and the delayed
        // branch's previous one.
        Lanes run (Lanes input) noexcept;
        void design (float normalisedTransitionWidth, float stopbandAmplitudeDb)
        {
            branches.design (normalisedTransitionWidth, stopbandAmplitudeDb);
        }
        void snapToZero() noexcept { branches.snapToZero(); }
        bool hasNegligibleState() const noexcept { return branches.hasNegligibleState() && lanesNegligible (delayed); }
        void clear() noexcept
        {
            branches.clear();
            delayed = Lanes {};
        }
    };

    static bool lanesNegligible (Lanes lanes) noexcept;

    // The section counts that JUCE's design gives for the settings of stage k, the first
    // (nearest the host rate) first. A stage's design does not depend on how many follow it.
    template <size_t k>
    using UpStage = std::tuple_element_t<k, std::tuple<Branches<4, 3>, Branches<3, 2>, Branches<2, 2>, Branches<2, 2>>>;
    template <size_t k>
    using DownStage = std::tuple_element_t<k, std::tuple<Halver<3, 3>, Halver<2, 2>, Halver<2, 1>, Halver<2, 1>>>;

    static constexpr size_t maxStages = 4;
    static_assert (((size_t) 1 << maxStages) == maxFactor);

    // The first n stages of one direction. The loops work on a copy of only the stages they
    // run, which then stays in registers.
    struct NoStages
    {
    };

    template <template <size_t> class Stage, size_t n>
    struct Stages : std::conditional_t<(n > 1), Stages<Stage, n - 1>, NoStages>
    {
        static constexpr size_t count = n;
        Stage<n - 1> last;

        template <size_t k>
        auto& at() noexcept { return static_cast<Stages<Stage, k + 1>&> (*this).last; }
        template <size_t k>
        const auto& at() const noexcept { return static_cast<const Stages<Stage, k + 1>&> (*this).last; }
    };

    using UpState = Stages<UpStage, maxStages>;
    using DownState = Stages<DownStage, maxStages>;

    template <typename State, typename Action>
    static void forEachStage (State& state, Action&& action);

    // The loops for a cascade of `stages` stages, chosen once per block.
    template <size_t stages>
    void upsample (const float* const* in, float* const* out, size_t numSamples, size_t numChannels) noexcept;
    template <size_t stages>
    void downsample (const float* const* in, float* const* out, size_t numSamples, size_t numChannels) noexcept;

    // Stage k's output (its even samples in the first two lanes, its odd ones in the last
    // two) through the stages after it into out, 2 ^ (stages - k) samples per channel.
    template <size_t k, typename State>
    static void upFrom (State& state, Lanes twice, float* out0, float* out1) noexcept;

    // Stage k's output, in the first two lanes, from the 2 ^ (stages - k) samples per channel
    // at in that reach it through the stages after it.
    template <size_t k, typename State>
    static Lanes downTo (State& state, const float* in0, const float* in1) noexcept;

    // For a mono block the second channel's lanes repeat the first's from the same state, so
    // that they write the same values; afterwards the second channel's state is put back.
    template <typename State>
    static State pairedState (const State& state, size_t numChannels) noexcept;
    template <typename State>
    static State keptState (const State& before, const State& after, size_t numChannels) noexcept;

    UpState up {};
    DownState down {};
    juce::AudioBuffer<float> oversampled;
    size_t numStages = 2; // the default factor's, until prepared
    size_t maxHostBlockSize = 0;
    float latencySamples = 0.0f;
};
