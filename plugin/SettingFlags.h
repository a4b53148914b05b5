#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

// The instance's on/off settings beside its parameters: bool properties of its settings node,
// written only once a user switches them. A node without one, or with anything but a bool in
// its place (a damaged or foreign state), reads as off.
namespace settingFlags
{
// The bypassed signal is played at the loudness of the processed one.
extern const juce::Identifier matchLoudness;
// The editor's Input trim moves the Output trim the other way.
extern const juce::Identifier linkTrims;

bool isOn (const juce::ValueTree& settings, const juce::Identifier& flag);

// A user's switch: one undo step of that name, and the host is told the instance has changed.
// Message thread.
void set (PluginProcessor& processor, const juce::Identifier& flag, bool on, const juce::String& stepName);
} // namespace settingFlags
