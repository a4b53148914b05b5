#pragma once

// The memoryless curves are maps over a chunk of samples, which the compiler vectorises. On
// processors with AVX2 and FMA (nearly every x86-64 machine of the last decade) the same loops
// run eight samples at a time, and the filters' and followers' chains shorten where a multiply
// and an add fuse; elsewhere the loops keep the x86-64 baseline's four lanes. One build serves
// both: a loop passed to run is compiled a second time, for AVX2 and FMA, and the choice is made
// per call from what the processor reports.
//
// On 64-bit ARM every processor has four-lane NEON and fused multiply-adds. The build fuses none
// (cmake/aarch64-linux-gnu.cmake), so that it rounds as the x86-64 baseline does; the loops passed
// to run are compiled a second time with fusing allowed, which is what they run unless switched
// off, as on x86-64.
//
// On Windows GCC cannot align the stack for 32-byte registers, so a spilled register would fault
// on an aligned move; the Windows build has the assembler encode every vector move as an
// unaligned one (ZEPHIN_UNALIGNED_VECTOR_MOVES), which is as fast on aligned data.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) \
    && (! defined(_WIN32) || defined(ZEPHIN_UNALIGNED_VECTOR_MOVES))
 #define ZEPHIN_WIDE_VECTORS 1
 #define ZEPHIN_WIDE_FUSED target ("avx2,fma")
 #define ZEPHIN_WIDE_UNFUSED target ("avx2")
#elif defined(__GNUC__) && ! defined(__clang__) && defined(__aarch64__)
 #define ZEPHIN_WIDE_VECTORS 1
 #define ZEPHIN_WIDE_FUSED optimize ("fp-contract=fast")
 #define ZEPHIN_WIDE_UNFUSED optimize ("fp-contract=off")
#else
 #define ZEPHIN_WIDE_VECTORS 0
#endif

namespace wideVectors
{
    // True when the wide loops run: the processor has AVX2 and FMA (or is a 64-bit ARM one) and
    // they are not switched off.
    bool inUse() noexcept;

    // Switches the wide loops off (or back on, where the processor has them), so that both paths
    // can be compared on one machine. Takes effect from the next call of run or
    // runRoundedAsBaseline.
    void allow (bool allowed) noexcept;

#if ZEPHIN_WIDE_VECTORS
    // Everything the loop calls is inlined here, so all of it is compiled for AVX2 and FMA (on
    // ARM, with fused multiply-adds).
    template <typename Loop>
    __attribute__ ((ZEPHIN_WIDE_FUSED, flatten)) void runWide (Loop& loop) noexcept
    {
        loop();
    }

    // The same without FMA: no multiply and add are fused, so every result is rounded exactly as
    // in the baseline build; the AVX encoding still saves the register copies.
    template <typename Loop>
    __attribute__ ((ZEPHIN_WIDE_UNFUSED, flatten)) void runWideUnfused (Loop& loop) noexcept
    {
        loop();
    }
#endif

    // Runs loop (), compiled for the widest vectors the processor has.
    template <typename Loop>
    void run (Loop&& loop) noexcept
    {
#if ZEPHIN_WIDE_VECTORS
        if (inUse())
        {
            runWide (loop);
            return;
        }
#endif
        loop();
    }

    // Runs loop () as run does, for a loop whose results must be the baseline build's to the bit.
    template <typename Loop>
    void runRoundedAsBaseline (Loop&& loop) noexcept
    {
#if ZEPHIN_WIDE_VECTORS
        if (inUse())
        {
            runWideUnfused (loop);
            return;
        }
#endif
        loop();
    }
}
