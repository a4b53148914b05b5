#pragma once

#include "plugin/PluginProcessor.h"

// Small steps that many tests take with a real processor.
namespace zephintest
{
// Sets a parameter to a value in its own units, as the host or the editor would.
void setPlain (PluginProcessor& processor, const char* id, float plainValue);

// Mono (1) or stereo (2) input and output.
void setLayout (PluginProcessor& processor, int channels);

// Uniform noise of the given peak amplitude, the same for the same seed.
juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, int seed = 7);
} // namespace zephintest
