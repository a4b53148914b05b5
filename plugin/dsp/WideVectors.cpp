/*
 * Detects the processor's vector support once, during static initialisation, and combines it with
 * a runtime switch to tell callers whether the wide loops run.
 */
#include "plugin/dsp/WideVectors.h"

#include <atomic>

namespace wideVectors
{
    namespace
    {
        bool processorHasWideVectors() noexcept
        {
#if ZEPHIN_WIDE_VECTORS && defined(__aarch64__)
            return true; // NEON and its fused multiply-adds are part of every 64-bit ARM processor
#elif ZEPHIN_WIDE_VECTORS
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
            return false;
#endif
        }

        const bool available = processorHasWideVectors();
        std::atomic<bool> allowed { true };
    }

    bool inUse() noexcept
    {
        // Relaxed ordering is enough: the flag publishes no other data, and either value selects a
        // complete loop.
        return available && allowed.load (std::memory_order_relaxed);
    }

    void allow (bool shouldBeAllowed) noexcept
    {
        allowed.store (shouldBeAllowed, std::memory_order_relaxed);
    }
}
