#pragma once

#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <functional>
#include <string>
#include <vector>

// Small steps that many tests take with a real processor.
namespace zephintest
{
// Every parameter's id.
inline const char* const allIds[] { inputID, bodyID, mainID, punchID, outputID, air1ID, clipDrive1ID, bypassID };

// Sets a parameter to a value in its own units, as the host or the editor would.
void setPlain (PluginProcessor& processor, const char* id, float plainValue);

// A parameter's value in its own units, as the processor reads it.
float plain (PluginProcessor& processor, const char* id);

// A state block of the processor as a host saves it.
juce::MemoryBlock savedState (PluginProcessor& processor);

// The value tree a state block holds (invalid where it holds none).
juce::ValueTree decoded (const juce::MemoryBlock& state);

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
