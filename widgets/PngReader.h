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
//
// A strip whose frames were deflated one by one, with their offsets in a "frAM" chunk (as the
// picture generator writes them), inflates only its first frame here, and every other frame when
// it is first drawn, from `data`: that data must then outlive the image, as embedded data does.
juce::Image readIndexedPng (const void* data, size_t size, int numFrames);

// Decodes an 8-bit RGB or RGBA PNG without interlacing into an RGB or ARGB image with the
// (premultiplied) pixels JUCE's PNG reader would make, row by row straight into the image:
// JUCE's reader first inflates the whole picture into a buffer of its own, and for the editor's
// background that is 8 MB of fresh memory to make resident. Any other form, or data cut short,
// gives an invalid image: the caller then hands the data to JUCE.
juce::Image readTrueColourPng (const void* data, size_t size);
} // namespace ostrane::gui::widgets
