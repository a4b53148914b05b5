#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class PluginEditor;
class PluginProcessor;

// The editor's controls under the names a user knows them by, found by what they are and do
// (the parameter a slider is bound to, the picture a button shows), not by where they sit, so
// that the pictures follow the editor as it changes.
struct NamedControl
{
    juce::String name;
    juce::Component* component;
};

// Every visible control of the editor, with its name. A control that is none of the known kinds
// is named by its own title, name or button text, and left out when it has none.
std::vector<NamedControl> nameControls (PluginEditor& editor, PluginProcessor& processor);
