#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ostrane::gui::widgets
{
// Decodes an 8-bit palette PNG with transparency, without interlacing, whose rows are all
// unfiltered: the form the picture generator gives the filmstrips. The indices are inflated
// and mapped straight to premultiplied pixels, in about half the time JUCE's general PNG reader
// takes (it expands every row to RGBA in a second image-sized buffer, then converts that), to
// the same pixels. Any other form, or data cut short, gives an invalid image: the caller then
// hands the data to JUCE.
juce::Image readIndexedPng (const void* data, size_t size);
} // namespace ostrane::gui::widgets
