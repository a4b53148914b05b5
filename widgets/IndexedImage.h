#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace ostrane::gui::widgets
{
// A picture kept as it comes from a palette file: one byte a pixel, an index into 256 colours.
// It is a single-channel juce::Image of the indices, so that the image cache shares it like any
// other picture, with its palette attached to the image's properties. Only the pixels about to be
// drawn are turned into 32-bit ones.
using Palette = std::array<juce::PixelARGB, 256>;

// An image of width x height indices, not cleared, carrying the palette (premultiplied pixels).
juce::Image makeIndexedImage (int width, int height, const Palette& palette);

// The palette of an indexed image; null for any other image.
const Palette* paletteOf (const juce::Image& image);

// Writes the premultiplied pixels of an indexed image's area into `pixels`, an ARGB image of
// the area's size.
void writePixels (const juce::Image& indexed, juce::Rectangle<int> area, juce::Image& pixels);
} // namespace ostrane::gui::widgets
