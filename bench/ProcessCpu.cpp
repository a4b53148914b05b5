// CPU cost of processBlock without Google Benchmark, so that the Windows build can be timed too
// (under Wine) and compared with the Linux build on the same machine: the same settings and
// material as zephin-bench, thread CPU time, the median and the best of the runs.
// Usage: zephin-process-cpu [RATE [BLOCK [SECONDS [RUNS [silence] [baseline]]]]]
//   (defaults 48000 512 20 9); "silence" times silence after programme and its tail,
//   "baseline" keeps to the loops of processors without AVX2.
#include "bench/ProcessSetup.h"
#include "plugin/dsp/WideVectors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef _WIN32
 #include <windows.h>
#else
 #include <time.h>
#endif

namespace
{
double threadSeconds()
{
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    GetThreadTimes (GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ticks = [] (const FILETIME& t) { return (double) (((unsigned long long) t.dwHighDateTime << 32) | t.dwLowDateTime); };
    return 1.0e-7 * (ticks (kernel) + ticks (user));
#else
    timespec now;
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
#endif
}
} // namespace

// The curves' loops with the widest arithmetic the processor has: on 64-bit ARM, NEON's four lanes
// either way, with multiply-adds fused.
#if defined(__aarch64__)
constexpr auto wideLoops = "fused";
#else
constexpr auto wideLoops = "AVX2";
#endif

int main (int argc, char** argv)
{
    using namespace benchProcessing;
    const auto number = [&] (int index, double fallback) { return argc > index ? std::atof (argv[index]) : fallback; };
    const auto flag = [&] (const char* name) { return std::any_of (argv + 1, argv + argc, [name] (const char* a) { return std::strcmp (a, name) == 0; }); };
    const double rate = number (1, 48000.0);
    const int blockSize = (int) number (2, 512.0);
    const int secondsPerRun = std::max (1, (int) number (3, 20.0));
    const int runs = std::max (1, (int) number (4, 9.0));
    const bool silence = flag ("silence");
    wideVectors::allow (! flag ("baseline"));

    Session session (rate, blockSize);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
    {
        session.runSecond (false); // settles the ramps; for silence, the loud material before it
        if (silence)
            session.runTail();
        const auto start = threadSeconds();
        for (int s = 0; s < secondsPerRun; ++s)
            session.runSecond (silence);
        times.push_back ((threadSeconds() - start) / secondsPerRun);
    }
    std::sort (times.begin(), times.end());
    std::printf ("%6.0f Hz %5d %-10s %-8s loops  median %7.3f  best %7.3f  ms per s  (%d x %d s)\n", rate, blockSize,
                 silence ? "silence" : "programme", wideVectors::inUse() ? wideLoops : "baseline",
                 1000.0 * times[(size_t) (runs - 1) / 2], 1000.0 * times.front(), runs, secondsPerRun);
    return 0;
}
