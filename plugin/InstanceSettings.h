#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Switches of an instance kept as properties of its settings node (the processor's
// variableTree), written only once a user turns them on or off, and saved with the node.
namespace instanceSettings
{
// "Match loudness": while on, ZEPHIN's own Bypass plays the dry signal at the loudness of the
// processed one.
inline const juce::Identifier matchLoudness { "matchLoudness" };

// A switch is on only where its property is the bool true: a node without it, or a value of
// any other type (a damaged or foreign state), reads as off.
inline bool isOn (const juce::ValueTree& settings, const juce::Identifier& property)
{
    const auto& value = settings.getProperty (property);
    return value.isBool() && (bool) value;
}
} // namespace instanceSettings
