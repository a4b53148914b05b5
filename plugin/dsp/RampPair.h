#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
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

    // Ends both slots' glides: each stands at its target.
    void settle() noexcept
    {
        for (auto& ramp : slots)
            ramp.setCurrentAndTargetValue (ramp.getTargetValue());
    }

    // True while the slot of one of the first numChannels channels is still on its way to its
    // target (a slot moves only while its channel is processed).
    bool isSmoothing (size_t numChannels) const noexcept
    {
        return slots[0].isSmoothing() || (numChannels > 1 && slots[1].isSmoothing());
    }

    // True when the slot stands still at exactly this value.
    bool restsAt (size_t channel, float value) const noexcept
    {
        return ! slots[channel].isSmoothing() && slots[channel].getTargetValue() == value;
    }

    // The slot's next n values, exactly as n calls of getNextValue give them.
    void fill (size_t channel, float* values, size_t n) noexcept
    {
        auto& ramp = slots[channel];
        size_t i = 0;

        for (; i < n && ramp.isSmoothing(); ++i)
            values[i] = ramp.getNextValue();

        std::fill (values + i, values + n, ramp.getTargetValue());
    }

    // Moves the slot on by n values, exactly as n calls of getNextValue do.
    void advance (size_t channel, size_t n) noexcept
    {
        auto& ramp = slots[channel];

        for (size_t i = 0; i < n && ramp.isSmoothing(); ++i)
            ramp.getNextValue();
    }

    juce::SmoothedValue<float>& operator[] (size_t channel) noexcept { return slots[channel]; }
    const juce::SmoothedValue<float>& operator[] (size_t channel) const noexcept { return slots[channel]; }

private:
    std::array<juce::SmoothedValue<float>, 2> slots;
};
