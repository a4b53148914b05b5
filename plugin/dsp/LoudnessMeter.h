#pragma once

#include "plugin/dsp/KWeighting.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <optional>

// Loudness as ITU-R BS.1770 measures it, over the last three seconds: the K-weighted mean
// square of each 400 ms block (blocks overlapping by three quarters, one every 100 ms), the
// channels' summed, averaged over the blocks of the window that reach -70 LUFS, so that
// silence and the ends of fades do not pull it down. Measures one or two programmes of one or
// two channels at once, the programmes sharing one pass of the filter.
class LoudnessMeter
{
public:
    static constexpr int maxProgrammes = 2;
    static constexpr int maxChannels = 2;
    static constexpr double windowSeconds = 3.0;
    static constexpr double stepSeconds = 0.1;
    static constexpr float gateLufs = -70.0f;

    // Readies the filter and the window for the rate and empties the window. Allocation-free.
    void prepare (double sampleRate) noexcept;

    // Forgets everything measured: the window holds only silence.
    void reset() noexcept;

    // Measures the next numSamples of the first numChannels channels of each programme (all
    // alike in channels and length). A stretch whose filtered energy is not a finite number (a
    // sample that was not) counts as silence, and the filter starts again from silence.
    // Allocation- and lock-free.
    void process (const std::array<const juce::AudioBuffer<float>*, maxProgrammes>& programmes, int numProgrammes,
                  int numChannels, int numSamples) noexcept;

    // The same for numSamples of exact silence on every programme, without running the filter
    // (which is cleared, as silence would leave it).
    void processSilence (int numSamples) noexcept;

    // The loudness of a programme over the window, in LUFS; none when no block of the window
    // reaches the gate.
    std::optional<float> getLoudness (int programme) const noexcept { return loudness[(size_t) programme]; }

    // Counts the steps of the window (one per 100 ms of audio) since the last reset: a new
    // count means a new loudness.
    int getSteps() const noexcept { return steps; }

private:
    static constexpr int stepsPerWindow = 30;
    static constexpr int stepsPerBlock = 4;

    void finishStep() noexcept;

    KWeighting weighting;
    int stepLength = 1;   // samples
    int stepFill = 0;     // samples of the current step so far
    int steps = 0;
    // Each programme's energy in this step, its channels summed.
    std::array<double, maxProgrammes> stepEnergy {};
    // Each programme's energy per step, the last stepsPerWindow steps, as a ring.
    std::array<std::array<double, stepsPerWindow>, maxProgrammes> history {};
    std::array<std::optional<float>, maxProgrammes> loudness {};
};
