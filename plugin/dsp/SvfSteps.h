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
