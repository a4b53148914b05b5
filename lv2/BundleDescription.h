#pragma once

#include "presets/PresetLibrary.h"

#include <vector>

// The LV2 bundle's description in Turtle, written from the processor itself: its ports with the
// parameters' names, ranges and defaults, its editor, and the factory presets as port values.
namespace zephin::lv2
{
struct BundleDescription
{
    juce::String manifest;
    juce::String plugin;
    juce::String presets;
    // Why no bundle can be written, or empty: a processor whose parameters are not the ports'.
    juce::String problem;
};

// Each preset is written from a processor at its defaults, as it sounds when loaded into a new
// instance; by default the factory presets.
BundleDescription describeBundle (const juce::String& binaryName,
                                  const std::vector<PresetEntry>& presets = PresetLibrary::findFactoryPresets());
} // namespace zephin::lv2
