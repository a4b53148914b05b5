#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ostrane::gui::widgets
{
// Decodes an 8-bit palette PNG with transparency, without interlacing, whose rows are all
// unfiltered (the form the picture generator gives the filmstrips) into an indexed strip of
// numFrames frames stacked top to bottom (widgets/IndexedImage.h), with the palette as the
// premultiplied pixels JUCE's PNG reader would make of each entry. Any other form, a height that
// is not a whole number of frames, or data cut short, gives an invalid image: the caller then
// hands the data to JUCE.
juce::Image readIndexedPng (const void* data, size_t size, int numFrames);
} // namespace ostrane::gui::widgets
