#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Two linear ramps of one control value, one per channel (slot 0 for the first channel).
// Each channel advances its own slot once per sample, so a ramp's length holds in real time
// whether the block is mono or stereo.
class RampPair
{
public:
    // New ramp length; both slots come to rest at their current targets.
    void reset (double sampleRate, double rampLengthSeconds) noexcept
    {
        for (auto& ramp : slots)
            ramp.reset (sampleRate, rampLengthSeconds);
    }

    // Starts a full-length ramp from the current value when the target differs.
    void setTargetValue (float target) noexcept
    {
        for (auto& ramp : slots)
            ramp.setTargetValue (target);
    }

    void setCurrentAndTargetValue (float value) noexcept
    {
        for (auto& ramp : slots)
            ramp.setCurrentAndTargetValue (value);
    }

    juce::SmoothedValue<float>& operator[] (size_t channel) noexcept { return slots[channel]; }
    const juce::SmoothedValue<float>& operator[] (size_t channel) const noexcept { return slots[channel]; }

private:
    std::array<juce::SmoothedValue<float>, 2> slots;
};
