#pragma once

#include "plugin/dsp/ChunkLoops.h"

#include <array>

// A two-pole state-variable filter in topology-preserving form,
//     hp = (x - (r + g) s1 - s2) h,   bp = g hp + s1,   lp = g bp + s2,
// with its states moving on as s1 + 2 g hp and s2 + 2 g bp, rewritten as a state-space step:
// each output and each next state straight from x, s1 and s2. A state then waits on one
// multiply and two adds per sample instead of the whole ladder. Double precision, one lane
// per channel.
struct SvfSteps
{
    using Pair = chunks::DoublePair;
    using Row = std::array<Pair, 3>; // weights of x, s1 and s2

    SvfSteps() = default;

    SvfSteps (double g, double r, double h) noexcept
    {
        const auto k = h * (r + g);
        hp = row (h, -k, -h);
        bp = row (g * h, 1.0 - g * k, -g * h);
        lp = row (g * g * h, g * (1.0 - g * k), 1.0 - g * g * h);
        s1 = row (2.0 * g * h, 1.0 - 2.0 * g * k, -2.0 * g * h);
        s2 = row (2.0 * g * g * h, 2.0 * g * (1.0 - g * k), 1.0 - 2.0 * g * g * h);
    }

    static Pair apply (const Row& weights, Pair x, Pair state1, Pair state2) noexcept
    {
        return weights[0] * x + weights[1] * state1 + weights[2] * state2;
    }

    // Moves both states on by one sample with input x.
    void advance (Pair x, Pair& state1, Pair& state2) const noexcept
    {
        const auto next1 = apply (s1, x, state1, state2);
        state2 = apply (s2, x, state1, state2);
        state1 = next1;
    }

    Row hp {}, bp {}, lp {}, s1 {}, s2 {};

private:
    static Row row (double x, double state1, double state2) noexcept
    {
        return { Pair { x, x }, Pair { state1, state1 }, Pair { state2, state2 } };
    }
};

// The same filter two samples at a time: the outputs at the second sample and the states two
// samples on, each straight from the states before the first sample and the two inputs. A
// state then waits on one step per two samples, which halves the dependency chain that sets a
// filter loop's pace; the first sample's outputs are the single step's.
struct SvfTwoSteps
{
    using Pair = SvfSteps::Pair;
    using Row = std::array<Pair, 4>; // weights of the first input, the second, s1 and s2

    SvfTwoSteps() = default;

    explicit SvfTwoSteps (const SvfSteps& single) noexcept
        : hp (after (single, single.hp)), bp (after (single, single.bp)), lp (after (single, single.lp)),
          s1 (after (single, single.s1)), s2 (after (single, single.s2))
    {
    }

    // The input terms are added first: they do not wait on the previous step.
    static Pair apply (const Row& weights, Pair x0, Pair x1, Pair state1, Pair state2) noexcept
    {
        return ((weights[0] * x0 + weights[1] * x1) + weights[3] * state2) + weights[2] * state1;
    }

    // Moves both states on by two samples with inputs x0 and x1.
    void advance (Pair x0, Pair x1, Pair& state1, Pair& state2) const noexcept
    {
        const auto next1 = apply (s1, x0, x1, state1, state2);
        state2 = apply (s2, x0, x1, state1, state2);
        state1 = next1;
    }

    Row hp {}, bp {}, lp {}, s1 {}, s2 {};

private:
    // The weights of a row applied one sample later, after a single step.
    static Row after (const SvfSteps& k, const SvfSteps::Row& row) noexcept
    {
        return { row[1] * k.s1[0] + row[2] * k.s2[0], row[0],
                 row[1] * k.s1[1] + row[2] * k.s2[1], row[1] * k.s1[2] + row[2] * k.s2[2] };
    }
};
