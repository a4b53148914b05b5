#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// What the fuzzers share: the entry point libFuzzer calls with each input, the set-up they make
// once for the whole run, and their check of the parameters.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fuzztarget
{
// Made on the first input and kept for the rest: JUCE and a processor are too slow to make for
// every one.
template <typename SetUp>
SetUp& onceForTheRun()
{
    static SetUp setUp;
    return setUp;
}

// A fault for libFuzzer: a parameter value out of its range (or not a number).
inline void abortUnlessInRange (float value)
{
    if (! (value >= 0.0f && value <= 1.0f))
        std::abort();
}

inline void abortUnlessParametersInRange (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        abortUnlessInRange (parameter->getValue());
}
} // namespace fuzztarget
