// The damage checks of every stage and of the block scan, compiled with -ffinite-math-only (part
// of -ffast-math), under which the compiler may take std::isfinite to be always true: the checks
// read the exponent bits, so a build with such flags keeps its damage recovery.
#include "plugin/dsp/NonFinite.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace
{
template <typename T>
std::array<T, 4> notFinite()
{
    // Made at run time, so that no constant folding decides the answers.
    volatile T zero = 0;
    return { zero / zero, T (1) / zero, T (-1) / zero, -(zero / zero) };
}
} // namespace

TEST (FiniteMath, EveryCheckFindsNotANumberAndInfinityUnderFiniteMathOnly)
{
    for (const auto bad : notFinite<float>())
    {
        std::array<float, 8> block { 0.1f, -0.2f, 0.3f, 1.0e30f, 0.0f, -0.0f, 1.0e-40f, 0.5f };
        EXPECT_TRUE (nonFinite::noneIn (block.data(), block.size()));
        EXPECT_TRUE (nonFinite::allFinite (block));
        block[5] = bad;
        EXPECT_FALSE (nonFinite::isFinite (bad));
        EXPECT_FALSE (nonFinite::noneIn (block.data(), block.size()));
        EXPECT_FALSE (nonFinite::allFinite (block));
        EXPECT_FALSE (nonFinite::lanesFinite ({ std::array<float, 2> { 0.0f, 1.0f }, std::array<float, 2> { 2.0f, bad } }));
        nonFinite::silence (block.data(), block.size());
        EXPECT_EQ (block[5], 0.0f);
        EXPECT_EQ (block[3], 1.0e30f);
    }
    for (const auto bad : notFinite<double>())
    {
        const std::array<double, 2> state { 1.0e300, bad };
        EXPECT_FALSE (nonFinite::isFinite (bad));
        EXPECT_FALSE (nonFinite::allFinite (state));
        EXPECT_TRUE (nonFinite::allFinite (std::array<double, 2> { 1.0e300, -1.0e-310 }));
    }
}
