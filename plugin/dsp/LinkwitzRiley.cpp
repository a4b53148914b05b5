/*
 * Runs one or two channels through Linkwitz-Riley filters, one channel per lane of a pair, so that
 * both advance with the same instructions. One class gives low and high bands and can move its
 * corner between calls; the other gives the low band alone, from a corner fixed in prepare, two
 * samples per pass. The processing methods load the state into locals, loop, and store it back, so
 * consecutive chunks continue one signal and must arrive in order, after prepare.
 */
#include "plugin/dsp/LinkwitzRiley.h"

#include "plugin/dsp/Corner.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
    // The terms of a second-order state-variable section: g is the warped corner, R2 the
    // Butterworth damping, and h the factor that solves the feedback loop within one sample. A
    // corner at a quarter of the rate gives g = 1 and h = 1 / (1 + 1.4142 + 1), about 0.2929.
    struct Design
    {
        float g, R2, h;
    };

    // JUCE's coefficients, mixing float and double exactly as it does.
    Design design (double sampleRate, float cutoffHz) noexcept
    {
        // At a rate of 32 kHz a 20 kHz corner is held at 14.4 kHz, giving g of about 6.31; unheld,
        // the tangent would be about -2.41.
        const auto g = (float) std::tan (juce::MathConstants<double>::pi * cornerBelowNyquist (cutoffHz, sampleRate) / sampleRate);
        const auto R2 = (float) std::sqrt (2.0);
        // The products are formed in float and the sums in double; retyping a term would alter the
        // last bits of h.
        return { g, R2, (float) (1.0 / (1.0 + R2 * g + g * g)) };
    }

    // A mono block's second lane repeats the first from the same state; only the first is kept.
    template <typename Pair>
    Pair pairedLanes (Pair v, size_t numChannels) noexcept
    {
        return numChannels > 1 ? v : Pair { v[0], v[0] };
    }

    template <typename Pair>
    void keepLanes (Pair& kept, Pair v, size_t numChannels) noexcept
    {
        // After a mono block the second lane keeps its old value, so the second channel's history
        // is not replaced by a copy of the first.
        kept = numChannels > 1 ? v : Pair { v[0], kept[1] };
    }
}

void LinkwitzRiley::prepare (double newSampleRate, float cutoffHz) noexcept
{
    sampleRate = newSampleRate;
    reset();
    // Needs sampleRate set above, since the design divides by it.
    setCutoffFrequency (cutoffHz);
}

void LinkwitzRiley::setCutoffFrequency (float cutoffHz) noexcept
{
    // Holds the corner as requested; the limit near half the rate is applied inside design. The
    // filter state is left alone, so the signal runs on through a corner change.
    cutoff = cutoffHz;

    const auto [g, R2, h] = design (sampleRate, cutoff);
    const auto gPlusR2 = R2 + g;
    coefficients = { Pair { g, g }, Pair { R2, R2 }, Pair { h, h }, Pair { gPlusR2, gPlusR2 } };
}

LinkwitzRiley::State LinkwitzRiley::pairedState (size_t numChannels) const noexcept
{
    return { pairedLanes (state.s1, numChannels), pairedLanes (state.s2, numChannels),
             pairedLanes (state.s3, numChannels), pairedLanes (state.s4, numChannels) };
}

void LinkwitzRiley::keepState (const State& paired, size_t numChannels) noexcept
{
    keepLanes (state.s1, paired.s1, numChannels);
    keepLanes (state.s2, paired.s2, numChannels);
    keepLanes (state.s3, paired.s3, numChannels);
    keepLanes (state.s4, paired.s4, numChannels);
}

void LinkwitzRiley::split (float* const* input, float* const* low, float* const* high, size_t numChannels, size_t n) noexcept
{
    // Both entries are read even for mono, so the array needs two; the second may be null then, as
    // it is replaced before use.
    const float* in[2] { input[0], input[1] };
    chunks::pairChannels (in, numChannels);

    // Working on local copies spares the loop from reloading members after each write through the
    // output pointers.
    const auto k = coefficients;
    auto s = pairedState (numChannels);

    for (size_t i = 0; i < n; ++i)
    {
        const auto bands = step (k, s, Pair { in[0][i], in[1][i] });
        low[0][i] = bands.low[0];
        // Written for mono as well, so low and high need two valid rows whatever the channel
        // count.
        low[1][i] = bands.low[1];
        high[0][i] = bands.high[0];
        high[1][i] = bands.high[1];
    }

    keepState (s, numChannels);
}

void LinkwitzRiley::lowPass (float* const* input, float* const* output, size_t numChannels, size_t n) noexcept
{
    const float* in[2] { input[0], input[1] };
    float* out[2] { output[0], output[1] };
    chunks::pairChannels (in, numChannels);
    // In mono both lanes write the same value to the same place, so no second output row is
    // needed.
    chunks::pairChannels (out, numChannels);

    const auto k = coefficients;
    auto s = pairedState (numChannels);

    for (size_t i = 0; i < n; ++i)
    {
        // Both lanes are read before either output is written, which lets output be the same
        // memory as input.
        const auto filtered = step (k, s, Pair { in[0][i], in[1][i] }).low;
        out[0][i] = filtered[0];
        out[1][i] = filtered[1];
    }

    keepState (s, numChannels);
}

void LinkwitzRiley::lowPassThenSplit (LinkwitzRiley& next, float* const* samples, float* const* low, float* const* high,
                                      size_t numChannels, size_t n) noexcept
{
    // Serves as input and output: samples ends up holding this filter's low band, while low and
    // high receive the bands of next.
    float* io[2] { samples[0], samples[1] };
    chunks::pairChannels (io, numChannels);

    // Bound by the ladders' chains, which fused multiply-adds would shorten but round differently.
    wideVectors::runRoundedAsBaseline ([&]
    {
        const auto k = coefficients;
        const auto nextK = next.coefficients;
        auto s = pairedState (numChannels);
        auto nextS = next.pairedState (numChannels);

        for (size_t i = 0; i < n; ++i)
        {
            const auto filtered = step (k, s, Pair { io[0][i], io[1][i] }).low;
            // Feeding the fresh sample straight on gives the result of a low-pass over the chunk
            // followed by a split, with one pass over memory.
            const auto bands = step (nextK, nextS, filtered);
            io[0][i] = filtered[0];
            io[1][i] = filtered[1];
            low[0][i] = bands.low[0];
            low[1][i] = bands.low[1];
            high[0][i] = bands.high[0];
            high[1][i] = bands.high[1];
        }

        keepState (s, numChannels);
        // next has to be a different filter from this one, or this store would replace the state
        // kept just above.
        next.keepState (nextS, numChannels);
    });
}

void LinkwitzRiley::snapToZero() noexcept
{
    for (auto* values : { &state.s1, &state.s2, &state.s3, &state.s4 })
    {
        for (int lane = 0; lane < 2; ++lane)
        {
            // A vector lane cannot be bound to the reference that snapToZero takes, so the value
            // goes through a local.
            auto value = (*values)[lane];
            juce::dsp::util::snapToZero (value);
            (*values)[lane] = value;
        }
    }
}

//==============================================================================
void LinkwitzRileyLowPass::prepare (double sampleRate, float cutoffHz) noexcept
{
    const auto [g, R2, h] = design (sampleRate, cutoffHz);
    steps = SvfSteps (g, R2, h);
    // Derived from steps, so it has to be rebuilt whenever they change.
    twoSteps = SvfTwoSteps (steps);
    reset();
}

void LinkwitzRileyLowPass::lowPass (float* const* input, float* const* output, size_t numChannels, size_t n) noexcept
{
    const float* in[2] { input[0], input[1] };
    float* out[2] { output[0], output[1] };
    chunks::pairChannels (in, numChannels);
    chunks::pairChannels (out, numChannels);

    // Fused multiply-adds, where the processor has them, shorten the states' chains.
    wideVectors::run ([&]
    {
        const auto k = steps;
        const auto two = twoSteps;
        auto a1 = pairedLanes (first1, numChannels), a2 = pairedLanes (first2, numChannels);
        auto b1 = pairedLanes (second1, numChannels), b2 = pairedLanes (second2, numChannels);

        size_t i = 0;
        // Written as i + 1 < n because n - 1 would wrap round at n = 0. For n = 5 this loop takes
        // samples 0 .. 3 and the next one takes sample 4.
        for (; i + 1 < n; i += 2)
        {
            const Pair x0 { in[0][i], in[1][i] };
            const Pair x1 { in[0][i + 1], in[1][i + 1] };
            const auto middle0 = SvfSteps::apply (k.lp, x0, a1, a2);
            // The second output comes from both inputs and the state before x0, without waiting
            // for an update in between. That is why the states are advanced after the four outputs
            // are formed.
            const auto middle1 = SvfTwoSteps::apply (two.lp, x0, x1, a1, a2);
            const auto low0 = SvfSteps::apply (k.lp, middle0, b1, b2);
            const auto low1 = SvfTwoSteps::apply (two.lp, middle0, middle1, b1, b2);
            two.advance (x0, x1, a1, a2);
            // The second section is fed the outputs of the first; its states, like those above,
            // move on by two samples in one update.
            two.advance (middle0, middle1, b1, b2);

            out[0][i] = (float) low0[0];
            out[1][i] = (float) low0[1];
            out[0][i + 1] = (float) low1[0];
            out[1][i + 1] = (float) low1[1];
        }

        for (; i < n; ++i)
        {
            const Pair x { in[0][i], in[1][i] };
            const auto middle = SvfSteps::apply (k.lp, x, a1, a2);
            const auto low = SvfSteps::apply (k.lp, middle, b1, b2);
            // The one-sample update leaves the same states for the next chunk to start from, so
            // chunks of odd length join up with no gap.
            k.advance (x, a1, a2);
            k.advance (middle, b1, b2);

            out[0][i] = (float) low[0];
            out[1][i] = (float) low[1];
        }

        keepLanes (first1, a1, numChannels);
        keepLanes (first2, a2, numChannels);
        keepLanes (second1, b1, numChannels);
        keepLanes (second2, b2, numChannels);
    });
}
