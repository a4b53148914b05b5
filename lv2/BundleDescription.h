#pragma once

#include <juce_core/juce_core.h>

// The LV2 bundle's description in Turtle, written from the processor itself: its ports with the
// parameters' names, ranges and defaults, its editor, and the factory presets as port values.
namespace zephin::lv2
{
struct BundleDescription
{
    juce::String manifest;
    juce::String plugin;
    juce::String presets;
};

BundleDescription describeBundle (const juce::String& binaryName);
} // namespace zephin::lv2
