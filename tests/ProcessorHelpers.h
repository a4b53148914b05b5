#pragma once

#include "plugin/PluginProcessor.h"

#include <functional>
#include <string>
#include <vector>

// Small steps that many tests take with a real processor.
namespace zephintest
{
// Sets a parameter to a value in its own units, as the host or the editor would.
void setPlain (PluginProcessor& processor, const char* id, float plainValue);

// Mono (1) or stereo (2) input and output.
void setLayout (PluginProcessor& processor, int channels);

// A setting of the controls, named for a test's name.
struct NamedSetting
{
    std::string name;
    std::function<void (PluginProcessor&)> apply;
};

// Each factory preset, applied as the preset menu applies it, named "Preset" and its name's
// letters and digits.
std::vector<NamedSetting> factoryPresetSettings();

// Uniform noise of the given peak amplitude, the same for the same seed.
juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, int seed = 7);
} // namespace zephintest
