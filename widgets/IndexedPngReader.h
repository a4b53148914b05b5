#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ostrane::gui::widgets
{
// Decodes an 8-bit palette PNG with transparency, without interlacing, whose rows are all
// unfiltered (the form the picture generator gives the filmstrips) into an indexed image
// (widgets/IndexedImage.h): the inflated indices as they are, and the palette as the
// premultiplied pixels JUCE's PNG reader would make of each entry. Any other form, or data cut
// short, gives an invalid image: the caller then hands the data to JUCE.
juce::Image readIndexedPng (const void* data, size_t size);
} // namespace ostrane::gui::widgets
