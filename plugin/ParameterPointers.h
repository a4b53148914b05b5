#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Typed, non-owning pointers to the eight parameters, looked up once by identifier so that
// the audio thread reads values without any string look-up.
struct ParameterPointers
{
    explicit ParameterPointers (juce::AudioProcessorValueTreeState& state);

    juce::AudioParameterFloat* input = nullptr;
    juce::AudioParameterFloat* body = nullptr;
    juce::AudioParameterFloat* main = nullptr;
    juce::AudioParameterFloat* punch = nullptr;
    juce::AudioParameterFloat* air = nullptr;
    juce::AudioParameterFloat* clipDrive = nullptr;
    juce::AudioParameterFloat* output = nullptr;
    juce::AudioParameterBool* bypass = nullptr;

    // The value the sound takes from a parameter. A host can set one to a value that is not a
    // number, which JUCE's parameters keep as it comes: it reads as the parameter's default,
    // which is also what a saved state holding it restores to.
    static float read (const juce::AudioParameterFloat& parameter) noexcept;
};
