#pragma once

#include "Controls.h"

// The editor's picture with every control's name beside it: each control's bounds outlined as
// the editor lays it out, and a line from its name, in a margin around the picture, to it.
juce::Image drawLabelled (juce::Component& editor, const juce::Image& picture, const std::vector<NamedControl>& controls);
