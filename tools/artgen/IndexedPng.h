// Writes an image as an 8-bit palette PNG with transparency.
#pragma once

#include <juce_graphics/juce_graphics.h>

// The filmstrips hold 128 shaded frames each; as true-colour PNGs they come out several times
// larger, and every byte is compiled into the plug-in. A palette fitted to each strip keeps them
// small at no visible cost.
bool writeIndexedPng (const juce::Image& image, const juce::File& file);
