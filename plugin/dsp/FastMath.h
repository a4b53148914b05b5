#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Branch-free single-precision arctangent, hyperbolic tangent and natural logarithm, within a few units
// in the last place of the library functions, written so that the compiler can run a loop of
// them four samples at a time (the library functions are neither vectorised nor branch-free).
namespace fastmath
{
    namespace detail
    {
        inline std::int32_t bitsOf (float x) noexcept
        {
            std::int32_t bits;
            std::memcpy (&bits, &x, sizeof (bits));
            return bits;
        }

        inline float fromBits (std::int32_t bits) noexcept
        {
            float x;
            std::memcpy (&x, &bits, sizeof (x));
            return x;
        }

        // e^x for 0 <= x <= 88: 2^n times a polynomial on the remainder. n is rounded by adding
        // 1.5 * 2^23 (no conversion to an integer, which would keep a loop of these from being
        // vectorised for AVX2).
        inline float expOfPositive (float x) noexcept
        {
            constexpr auto roundingOffset = 12582912.0f;
            const auto shifted = x * 1.44269504088896341f + roundingOffset;
            const auto fn = shifted - roundingOffset;
            const auto n = bitsOf (shifted) - bitsOf (roundingOffset);
            const auto r = (x - fn * 0.693359375f) - fn * -2.12194440e-4f;
            const auto p = ((((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r
                                + 4.1665795894e-2f) * r + 1.6666665459e-1f) * r + 5.0000001201e-1f) * r * r)
                           + r + 1.0f;
            return p * fromBits ((n + 127) << 23);
        }
    }

    inline float atan (float x) noexcept
    {
        const auto ax = std::abs (x);

        // Reduced to |r| <= tan (pi / 8) around 0, pi / 4 or pi / 2.
        const auto beyond = ax > 2.414213562373095f;
        const auto middle = ax > 0.4142135623730950f;
        const auto numerator = beyond ? -1.0f : (middle ? ax - 1.0f : ax);
        const auto denominator = beyond ? ax : (middle ? ax + 1.0f : 1.0f);
        const auto offset = beyond ? 1.5707963267948966f : (middle ? 0.7853981633974483f : 0.0f);

        const auto r = numerator / denominator;
        const auto z = r * r;
        const auto p = (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z
                        - 3.33329491539e-1f) * z * r + r;

        return std::copysign (offset + p, x);
    }

    inline float tanh (float x) noexcept
    {
        const auto ax = std::abs (x);

        // Small values: odd polynomial. Larger ones: 1 - 2 / (e^2|x| + 1), with e^40 already
        // far beyond where the result rounds to 1.
        const auto z = ax * ax;
        const auto small = ((((-5.70498872745e-3f * z + 2.06390887954e-2f) * z - 5.37397155531e-2f) * z
                             + 1.33314422036e-1f) * z - 3.33332819422e-1f) * z * ax + ax;
        const auto twice = 2.0f * ax;
        const auto e = detail::expOfPositive (twice < 40.0f ? twice : 40.0f);
        const auto large = 1.0f - 2.0f / (e + 1.0f);

        return std::copysign (ax < 0.625f ? small : large, x);
    }

    // Natural logarithm of a positive normal number.
    inline float log (float x) noexcept
    {
        // x = m 2^e with m in [sqrt (0.5), sqrt (2)), and ln m = 2 atanh ((m - 1) / (m + 1)),
        // whose series converges fast for |(m - 1) / (m + 1)| <= 0.172.
        const auto bits = detail::bitsOf (x);
        auto exponent = (float) (((bits >> 23) & 0xff) - 126);
        auto m = detail::fromBits ((bits & 0x007fffff) | 0x3f000000);

        const auto belowRootHalf = m < 0.707106781186547524f;
        exponent = belowRootHalf ? exponent - 1.0f : exponent;
        m = belowRootHalf ? m + m : m;

        const auto s = (m - 1.0f) / (m + 1.0f);
        const auto z = s * s;
        const auto series = ((0.142857142857f * z + 0.2f) * z + 0.333333333333f) * z * (s + s) + (s + s);
        return (series + exponent * -2.12194440e-4f) + exponent * 0.693359375f;
    }
}
