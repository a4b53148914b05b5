#include "plugin/dsp/Oversampler.h"

#include "plugin/dsp/Settling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace
{
    // JUCE's settings at maximum quality for its 2x stage number `stage`: the first stage,
    // whose transition band is nearest the host's audio band, is twice as steep, and each later
    // stage asks for 10 dB less stop-band attenuation.
    float transitionWidthUp (int stage) noexcept { return 0.10f * (stage == 0 ? 0.5f : 1.0f); }
    float transitionWidthDown (int stage) noexcept { return 0.12f * (stage == 0 ? 0.5f : 1.0f); }
    float stopbandDbUp (int stage) noexcept { return -90.0f + 10.0f * (float) stage; }
    float stopbandDbDown (int stage) noexcept { return -75.0f + 10.0f * (float) stage; }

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

void Oversampler::prepare (size_t maxBlockSize, size_t numChannels)
{
    jassert (numChannels == 1 || numChannels == 2);

    up.first.design (transitionWidthUp (0), stopbandDbUp (0));
    up.second.design (transitionWidthUp (1), stopbandDbUp (1));
    down.second.design (transitionWidthDown (1), stopbandDbDown (1));
    down.first.design (transitionWidthDown (0), stopbandDbDown (0));
    reset();

    oversampled.setSize ((int) numChannels, (int) (factor * maxBlockSize));
    maxHostBlockSize = maxBlockSize;

    // Hosts are told the latency that JUCE's oversampler gives for these filters; it is its own
    // measure of their phase, which only JUCE's private code repeats exactly.
    const juce::dsp::Oversampling<float> reference (numChannels, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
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
    return up.first.hasNegligibleState() && up.second.hasNegligibleState() && down.second.hasNegligibleState()
        && down.first.hasNegligibleState() && lanesNegligible (down.secondDelayed) && lanesNegligible (down.firstDelayed);
}

void Oversampler::reset() noexcept
{
    up.first.clear();
    up.second.clear();
    down.second.clear();
    down.first.clear();
    down.secondDelayed = down.firstDelayed = Lanes {};
}

juce::dsp::AudioBlock<float> Oversampler::processUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto numChannels = input.getNumChannels();
    const auto numSamples = input.getNumSamples();
    jassert (numChannels >= 1 && numChannels <= (size_t) oversampled.getNumChannels() && numSamples <= maxHostBlockSize);

    // A mono block's second lanes read and write the first channel.
    const float* in[2] { input.getChannelPointer (0), input.getChannelPointer (numChannels - 1) };
    float* out[2] { oversampled.getWritePointer (0), oversampled.getWritePointer ((int) numChannels - 1) };

    // A local copy, so that the state stays in registers rather than in memory that the
    // output might alias.
    auto s = pairedState (up, numChannels);

    for (size_t i = 0; i < numSamples; ++i)
    {
        // The first stage takes the host sample into both branches; its direct branch gives the
        // even, its delayed branch the odd sample at twice the rate, each in turn into the
        // second stage, whose branches give the four samples at four times the rate.
        const auto x = Lanes { in[0][i], in[1][i], in[0][i], in[1][i] };
        const auto twice = s.first.run (x);
        const auto even = s.second.run (__builtin_shufflevector (twice, twice, 0, 1, 0, 1));
        const auto odd = s.second.run (__builtin_shufflevector (twice, twice, 2, 3, 2, 3));

        store (out[1] + factor * i, __builtin_shufflevector (even, odd, 1, 3, 5, 7));
        store (out[0] + factor * i, __builtin_shufflevector (even, odd, 0, 2, 4, 6));
    }

    // JUCE rounds tiny state to zero after each stage's block; the stages' outputs within the
    // block do not depend on when the other stage's state is rounded.
    s.first.snapToZero();
    s.second.snapToZero();
    up = keptState (up, s, numChannels);

    return juce::dsp::AudioBlock<float> (oversampled).getSubsetChannelBlock (0, numChannels).getSubBlock (0, factor * numSamples);
}

void Oversampler::processDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto numChannels = output.getNumChannels();
    const auto numSamples = output.getNumSamples();
    jassert (numChannels >= 1 && numChannels <= (size_t) oversampled.getNumChannels() && numSamples <= maxHostBlockSize);

    // As up: a mono block's second lanes read and write the first channel.
    const float* in[2] { oversampled.getReadPointer (0), oversampled.getReadPointer ((int) numChannels - 1) };
    float* out[2] { output.getChannelPointer (0), output.getChannelPointer (numChannels - 1) };

    auto s = pairedState (down, numChannels);

    // A stage's direct branch takes the even and its delayed branch the odd sample; the output
    // is the mean of the direct branch's and the delayed branch's previous output.
    const auto halve = [] (auto& branches, Lanes& delayed, Lanes x)
    {
        const auto y = branches.run (x);
        const auto mean = (delayed + y) * Lanes { 0.5f, 0.5f, 0.5f, 0.5f };
        delayed = __builtin_shufflevector (y, y, 2, 3, 2, 3);
        return mean; // first two lanes
    };

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto first = load<Lanes> (in[0] + factor * i);
        const auto second = load<Lanes> (in[1] + factor * i);

        const auto early = halve (s.second, s.secondDelayed, __builtin_shufflevector (first, second, 0, 4, 1, 5));
        const auto late = halve (s.second, s.secondDelayed, __builtin_shufflevector (first, second, 2, 6, 3, 7));
        const auto y = halve (s.first, s.firstDelayed, __builtin_shufflevector (early, late, 0, 1, 4, 5));

        out[1][i] = y[1];
        out[0][i] = y[0];
    }

    s.second.snapToZero();
    s.first.snapToZero();
    down = keptState (down, s, numChannels);
}
