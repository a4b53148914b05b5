#pragma once

#include "plugin/dsp/LoudnessMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The gain that plays the dry signal at the processed signal's loudness, so that comparing the
// two compares colour, not level. Both are measured side by side over the same three seconds
// (LoudnessMeter); each step of the window gives the gain a new target, the loudness of the
// processed signal less the dry's, limited to +-18 dB, and the gain glides there in a step's
// time, so that it moves as smoothly as the window does. Where either signal has nothing above
// the meter's gate, the gain stays where it is: silence and the ends of fades do not pull it.
// Audio thread after prepare; lock- and allocation-free.
class LoudnessMatch
{
public:
    static constexpr float limitDb = 18.0f;

    // Empties the windows and puts the gain at unity, not matching. Allocation-free.
    void prepare (double sampleRate) noexcept;

    // Starts measuring afresh (both windows empty); the gain moves on from where it stands.
    void restart() noexcept;

    // While true the gain follows the measured match; while false it heads for unity.
    void setMatching (bool shouldMatch) noexcept;

    // Measures the first numSamples of the first numChannels (1 or 2) channels of the dry and
    // of the processed signal, aligned in time.
    void measure (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& processed, int numChannels,
                  int numSamples) noexcept;

    // The same for exact silence on both.
    void measureSilence (int numSamples) noexcept;

    // Multiplies the first numSamples of every channel of the dry signal by the gain, which
    // moves on by as many samples.
    void applyGain (juce::AudioBuffer<float>& dry, int numSamples) noexcept;

    // Moves the gain on by numSamples, as applyGain would.
    void skip (int numSamples) noexcept { gain.skip (numSamples); }

    // True while the gain stands at exactly unity: the dry signal need not be touched.
    bool isAtUnity() const noexcept { return ! gain.isSmoothing() && gain.getTargetValue() == 1.0f; }

    // The gain the dry signal gets at the next sample.
    float getGain() const noexcept { return gain.getCurrentValue(); }

private:
    void followMeter() noexcept;

    LoudnessMeter meter; // programme 0 the dry signal, 1 the processed one
    int stepsFollowed = 0;
    float matchedGain = 1.0f;
    bool matching = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> gain { 1.0f };
};
