#include "plugin/dsp/Oversampler.h"

#include "plugin/dsp/Settling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace
{
    // JUCE's settings at maximum quality for its 2x stage number `stage`: the first stage,
    // whose transition band is nearest the host's audio band, is twice as steep, and each later
    // stage asks for 10 dB less stop-band attenuation. The rule still gives 16x's fourth stage
    // a sound design (-60 dB up, -45 dB down, as many sections as the third): only the host's
    // band, a sixteenth of its rate, passes it, so the images and aliases that matter fall
    // near half its rate, far past its transition band, where it attenuates far more; what
    // lands in its transition band the stages nearer the host rate remove.
    float transitionWidthUp (int stage) noexcept { return 0.10f * (stage == 0 ? 0.5f : 1.0f); }
    float transitionWidthDown (int stage) noexcept { return 0.12f * (stage == 0 ? 0.5f : 1.0f); }
    float stopbandDbUp (int stage) noexcept { return -90.0f + 10.0f * (float) stage; }
    float stopbandDbDown (int stage) noexcept { return -75.0f + 10.0f * (float) stage; }

    // action (std::integral_constant<size_t, k>) for each k in turn.
    template <typename Action, size_t... k>
    void forEachIndex (Action&& action, std::index_sequence<k...>)
    {
        (action (std::integral_constant<size_t, k> {}), ...);
    }

    template <typename Lanes>
    Lanes load (const float* samples) noexcept
    {
        Lanes v;
        std::memcpy (&v, samples, sizeof v);
        return v;
    }

    template <typename Lanes>
    void store (float* samples, Lanes v) noexcept
    {
        std::memcpy (samples, &v, sizeof v);
    }

    // Two states of the same type (registers only), merged register by register.
    template <typename Lanes, typename State, typename Merge>
    State mergeLanes (const State& a, const State& b, Merge merge) noexcept
    {
        static_assert (std::is_trivially_copyable_v<State> && sizeof (State) % sizeof (Lanes) == 0);
        constexpr auto count = sizeof (State) / sizeof (Lanes);

        Lanes x[count], y[count];
        std::memcpy (x, &a, sizeof a);
        std::memcpy (y, &b, sizeof b);
        for (size_t i = 0; i < count; ++i)
            x[i] = merge (x[i], y[i]);

        State merged;
        std::memcpy (&merged, x, sizeof merged);
        return merged;
    }
}

template <size_t directSections, size_t delayedSections>
void Oversampler::Branches<directSections, delayedSections>::design (float normalisedTransitionWidth,
                                                                     float stopbandAmplitudeDb)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (
        normalisedTransitionWidth, stopbandAmplitudeDb);

    // The delayed path starts with its pure delay, which the branches' interleaving provides.
    jassert ((size_t) structure.directPath.size() == directSections && (size_t) structure.delayedPath.size() == delayedSections + 1);

    for (size_t n = 0; n < directSections; ++n)
    {
        const auto direct = structure.directPath.getObjectPointer ((int) n)->coefficients[0];
        const auto delayed = n < delayedSections ? structure.delayedPath.getObjectPointer ((int) n + 1)->coefficients[0] : 0.0f;
        alpha[n] = Lanes { direct, direct, delayed, delayed };
    }
}

template <size_t directSections, size_t delayedSections>
Oversampler::Lanes Oversampler::Branches<directSections, delayedSections>::run (Lanes input) noexcept
{
    // JUCE's section, operation for operation.
    const auto section = [this] (size_t n, Lanes x)
    {
        const auto output = alpha[n] * x + state[n];
        state[n] = x - alpha[n] * output;
        return output;
    };

    for (size_t n = 0; n < delayedSections; ++n)
        input = section (n, input);

    if constexpr (directSections > delayedSections)
        input = __builtin_shufflevector (section (directSections - 1, input), input, 0, 1, 6, 7);

    return input;
}

template <size_t directSections, size_t delayedSections>
void Oversampler::Branches<directSections, delayedSections>::snapToZero() noexcept
{
    // As JUCE's snapToZero: whatever is not beyond 1e-8 in magnitude (not-a-number included)
    // becomes +0.
    using Mask = int __attribute__ ((vector_size (16)));
    const Lanes above { 1.0e-8f, 1.0e-8f, 1.0e-8f, 1.0e-8f };

    for (auto& s : state)
        s = (Lanes) ((Mask) s & ((s < -above) | (s > above)));
}

template <typename State>
State Oversampler::pairedState (const State& state, size_t numChannels) noexcept
{
    if (numChannels > 1)
        return state;

    return mergeLanes<Lanes> (state, state, [] (Lanes v, Lanes) { return __builtin_shufflevector (v, v, 0, 0, 2, 2); });
}

template <typename State>
State Oversampler::keptState (const State& before, const State& after, size_t numChannels) noexcept
{
    if (numChannels > 1)
        return after;

    return mergeLanes<Lanes> (after, before, [] (Lanes v, Lanes old) { return __builtin_shufflevector (v, old, 0, 5, 2, 7); });
}

template <typename State, typename Action>
void Oversampler::forEachStage (State& state, Action&& action)
{
    forEachIndex ([&] (auto k) { action (state.template at<decltype (k)::value>(), (int) decltype (k)::value); },
                  std::make_index_sequence<std::remove_const_t<State>::count>());
}

bool Oversampler::isSupportedFactor (size_t factor) noexcept
{
    return factor >= 1 && factor <= maxFactor && (factor & (factor - 1)) == 0;
}

void Oversampler::prepare (size_t maxBlockSize, size_t numChannels, size_t factor)
{
    jassert (numChannels == 1 || numChannels == 2);
    jassert (isSupportedFactor (factor));

    if (! isSupportedFactor (factor))
        factor = defaultFactor;

    numStages = 0;
    while (((size_t) 1 << numStages) < factor)
        ++numStages;

    forEachStage (up, [] (auto& s, int k) { s.design (transitionWidthUp (k), stopbandDbUp (k)); });
    forEachStage (down, [] (auto& s, int k) { s.design (transitionWidthDown (k), stopbandDbDown (k)); });
    reset();

    oversampled.setSize ((int) numChannels, (int) (factor * maxBlockSize));
    maxHostBlockSize = maxBlockSize;

    // Hosts are told the latency that JUCE's oversampler gives for these filters; it is its own
    // measure of their phase, which only JUCE's private code repeats exactly. With no stage it
    // has none.
    const juce::dsp::Oversampling<float> reference (numChannels, numStages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                    true, false);
    latencySamples = reference.getLatencyInSamples();
}

template <size_t directSections, size_t delayedSections>
bool Oversampler::Branches<directSections, delayedSections>::hasNegligibleState() const noexcept
{
    return std::all_of (std::begin (state), std::end (state), [] (const Lanes& s) { return lanesNegligible (s); });
}

bool Oversampler::lanesNegligible (Lanes lanes) noexcept
{
    for (int lane = 0; lane < 4; ++lane)
        if (! (std::abs (lanes[lane]) < settling::negligibleFilterState))
            return false;
    return true;
}

bool Oversampler::hasNegligibleState() const noexcept
{
    bool negligible = true;
    const auto check = [&negligible] (const auto& s, int) { negligible = negligible && s.hasNegligibleState(); };
    forEachStage (up, check);
    forEachStage (down, check);
    return negligible;
}

void Oversampler::reset() noexcept
{
    const auto clear = [] (auto& s, int) { s.clear(); };
    forEachStage (up, clear);
    forEachStage (down, clear);
}

template <size_t directSections, size_t delayedSections>
Oversampler::Lanes Oversampler::Halver<directSections, delayedSections>::run (Lanes input) noexcept
{
    const auto y = branches.run (input);
    const auto mean = (delayed + y) * Lanes { 0.5f, 0.5f, 0.5f, 0.5f };
    delayed = __builtin_shufflevector (y, y, 2, 3, 2, 3);
    return mean;
}

template <size_t k, typename State>
void Oversampler::upFrom (State& state, Lanes twice, float* out0, float* out1) noexcept
{
    constexpr auto stages = State::count;

    // The next stage takes each of these samples into both branches; its direct branch gives
    // the even, its delayed branch the odd sample at twice the rate.
    auto& next = state.template at<k + 1>();
    const auto even = next.run (__builtin_shufflevector (twice, twice, 0, 1, 0, 1));

    if constexpr (k + 2 == stages)
    {
        // The last stage: four samples per channel, stored at once.
        const auto odd = next.run (__builtin_shufflevector (twice, twice, 2, 3, 2, 3));
        store (out1, __builtin_shufflevector (even, odd, 1, 3, 5, 7));
        store (out0, __builtin_shufflevector (even, odd, 0, 2, 4, 6));
    }
    else
    {
        constexpr size_t half = (size_t) 1 << (stages - k - 1);
        upFrom<k + 1> (state, even, out0, out1);
        upFrom<k + 1> (state, next.run (__builtin_shufflevector (twice, twice, 2, 3, 2, 3)), out0 + half, out1 + half);
    }
}

template <size_t stages>
void Oversampler::upsample (const float* const* in, float* const* out, size_t numSamples, size_t numChannels) noexcept
{
    constexpr size_t factor = (size_t) 1 << stages;

    // A local copy, so that the state stays in registers rather than in memory that the
    // output might alias.
    using Used = Stages<UpStage, stages>;
    auto s = pairedState (static_cast<const Used&> (up), numChannels);

    // Local pointers, which the stores cannot be taken to change.
    const auto in0 = in[0], in1 = in[1];
    const auto out0 = out[0], out1 = out[1];

    for (size_t i = 0; i < numSamples; ++i)
    {
        // The first stage takes the host sample into both branches.
        const auto x = Lanes { in0[i], in1[i], in0[i], in1[i] };
        const auto twice = s.template at<0>().run (x);

        if constexpr (stages == 1)
        {
            out1[2 * i] = twice[1];
            out1[2 * i + 1] = twice[3];
            out0[2 * i] = twice[0];
            out0[2 * i + 1] = twice[2];
        }
        else
        {
            upFrom<0> (s, twice, out0 + factor * i, out1 + factor * i);
        }
    }

    // JUCE rounds tiny state to zero after each stage's block; the stages' outputs within the
    // block do not depend on when another stage's state is rounded.
    forEachStage (s, [] (auto& branches, int) { branches.snapToZero(); });
    static_cast<Used&> (up) = keptState (static_cast<const Used&> (up), s, numChannels);
}

template <size_t k, typename State>
Oversampler::Lanes Oversampler::downTo (State& state, const float* in0, const float* in1) noexcept
{
    constexpr auto stages = State::count;

    // A stage's direct branch takes the even and its delayed branch the odd sample.
    auto& halver = state.template at<k>();

    if constexpr (k + 1 == stages)
    {
        return halver.run (Lanes { in0[0], in1[0], in0[1], in1[1] });
    }
    else if constexpr (k + 2 == stages)
    {
        // The last two stages take four samples per channel, loaded at once.
        auto& last = state.template at<k + 1>();
        const auto first = load<Lanes> (in0);
        const auto second = load<Lanes> (in1);
        const auto early = last.run (__builtin_shufflevector (first, second, 0, 4, 1, 5));
        const auto late = last.run (__builtin_shufflevector (first, second, 2, 6, 3, 7));
        return halver.run (__builtin_shufflevector (early, late, 0, 1, 4, 5));
    }
    else
    {
        constexpr size_t half = (size_t) 1 << (stages - k - 1);
        const auto early = downTo<k + 1> (state, in0, in1);
        const auto late = downTo<k + 1> (state, in0 + half, in1 + half);
        return halver.run (__builtin_shufflevector (early, late, 0, 1, 4, 5));
    }
}

template <size_t stages>
void Oversampler::downsample (const float* const* in, float* const* out, size_t numSamples, size_t numChannels) noexcept
{
    constexpr size_t factor = (size_t) 1 << stages;

    using Used = Stages<DownStage, stages>;
    auto s = pairedState (static_cast<const Used&> (down), numChannels);

    const auto in0 = in[0], in1 = in[1];
    const auto out0 = out[0], out1 = out[1];

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto y = downTo<0> (s, in0 + factor * i, in1 + factor * i);
        out1[i] = y[1];
        out0[i] = y[0];
    }

    forEachStage (s, [] (auto& halver, int) { halver.snapToZero(); });
    static_cast<Used&> (down) = keptState (static_cast<const Used&> (down), s, numChannels);
}

juce::dsp::AudioBlock<float> Oversampler::processUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto numChannels = input.getNumChannels();
    const auto numSamples = input.getNumSamples();
    jassert (numChannels >= 1 && numChannels <= (size_t) oversampled.getNumChannels() && numSamples <= maxHostBlockSize);

    // A mono block's second lanes read and write the first channel.
    const float* in[2] { input.getChannelPointer (0), input.getChannelPointer (numChannels - 1) };
    float* out[2] { oversampled.getWritePointer (0), oversampled.getWritePointer ((int) numChannels - 1) };

    switch (numStages)
    {
        case 0:
            for (size_t c = 0; c < numChannels; ++c)
                std::copy (in[c], in[c] + numSamples, out[c]);
            break;
        case 1: upsample<1> (in, out, numSamples, numChannels); break;
        case 2: upsample<2> (in, out, numSamples, numChannels); break;
        case 3: upsample<3> (in, out, numSamples, numChannels); break;
        case 4: upsample<4> (in, out, numSamples, numChannels); break;
        default: jassertfalse; break;
    }

    return juce::dsp::AudioBlock<float> (oversampled).getSubsetChannelBlock (0, numChannels).getSubBlock (0, getFactor() * numSamples);
}

void Oversampler::processDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto numChannels = output.getNumChannels();
    const auto numSamples = output.getNumSamples();
    jassert (numChannels >= 1 && numChannels <= (size_t) oversampled.getNumChannels() && numSamples <= maxHostBlockSize);

    // As up: a mono block's second lanes read and write the first channel.
    const float* in[2] { oversampled.getReadPointer (0), oversampled.getReadPointer ((int) numChannels - 1) };
    float* out[2] { output.getChannelPointer (0), output.getChannelPointer (numChannels - 1) };

    switch (numStages)
    {
        case 0:
            for (size_t c = 0; c < numChannels; ++c)
                std::copy (in[c], in[c] + numSamples, out[c]);
            break;
        case 1: downsample<1> (in, out, numSamples, numChannels); break;
        case 2: downsample<2> (in, out, numSamples, numChannels); break;
        case 3: downsample<3> (in, out, numSamples, numChannels); break;
        case 4: downsample<4> (in, out, numSamples, numChannels); break;
        default: jassertfalse; break;
    }
}
