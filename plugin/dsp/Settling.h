#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

// Whether what a stage keeps of past input still matters once the input has gone silent.
// Filter states and follower levels then only shrink, but not always to zero: a follower
// updated as y + (1 - c) (u - y) stops short of it, where its step flushes to zero, and a low
// corner takes seconds to get there. So each stage compares its state with a size below which
// clearing it changes the output by less than -200 dBFS, counting every gain after it (at
// most about 300 times: Heat, Air, Punch and the output trim together).
namespace settling
{
    // A filter's state reaches the output through the filter's own decay, at most a few times
    // its size.
    constexpr double negligibleFilterState = 1.0e-14;

    template <typename Values>
    bool allBelow (const Values& values, double limit) noexcept
    {
        // A value that is not a number is not small.
        return std::all_of (std::begin (values), std::end (values), [limit] (auto v) { return std::abs ((double) v) < limit; });
    }

    // The same for pairs of lanes (a lane per channel).
    template <typename Pair>
    bool lanesBelow (std::initializer_list<Pair> pairs, double limit) noexcept
    {
        return std::all_of (pairs.begin(), pairs.end(),
                            [limit] (const Pair& p) { return std::abs ((double) p[0]) < limit && std::abs ((double) p[1]) < limit; });
    }
} // namespace settling
