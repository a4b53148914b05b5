#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>

// Samples that are not numbers, or infinite: another plug-in's fault that must not reach our
// filters and followers, whose state would keep it for good. Every test here reads the exponent
// bits, so it holds whatever floating-point optimisation a build uses (std::isfinite is always
// true under -ffinite-math-only), and the scan of a whole block vectorises as integer compares
// even on the x86-64 baseline.
namespace nonFinite
{
    constexpr std::uint32_t exponentBits = 0x7f800000u;

    inline std::uint32_t exponentOf (float sample) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &sample, sizeof bits);
        return bits & exponentBits;
    }

    inline bool isFinite (float sample) noexcept
    {
        return exponentOf (sample) != exponentBits;
    }

    inline bool isFinite (double value) noexcept
    {
        constexpr std::uint64_t doubleExponentBits = 0x7ff0000000000000u;
        std::uint64_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        return (bits & doubleExponentBits) != doubleExponentBits;
    }

    // True when every one of the n samples is a finite number.
    inline bool noneIn (const float* samples, size_t n) noexcept
    {
        std::uint32_t found = 0;
        for (size_t i = 0; i < n; ++i)
            found |= exponentOf (samples[i]) == exponentBits;
        return found == 0;
    }

    // True when every one of the n samples is zero, of either sign.
    inline bool silenceIn (const float* samples, size_t n) noexcept
    {
        std::uint32_t found = 0;
        for (size_t i = 0; i < n; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof bits);
            found |= bits;
        }
        return (found & 0x7fffffffu) == 0;
    }

    // For the few values of a filter's or follower's state: true when all are finite.
    template <typename Values>
    bool allFinite (const Values& values) noexcept
    {
        return std::all_of (std::begin (values), std::end (values), [] (auto v) { return isFinite (v); });
    }

    // The same for pairs of lanes (a lane per channel).
    template <typename Pair>
    bool lanesFinite (std::initializer_list<Pair> pairs) noexcept
    {
        return std::all_of (pairs.begin(), pairs.end(), [] (const Pair& p) { return isFinite (p[0]) && isFinite (p[1]); });
    }

    // Replaces every non-finite sample by silence.
    inline void silence (float* samples, size_t n) noexcept
    {
        for (size_t i = 0; i < n; ++i)
            if (! isFinite (samples[i]))
                samples[i] = 0.0f;
    }
} // namespace nonFinite
