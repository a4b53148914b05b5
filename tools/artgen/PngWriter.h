// The picture generator's PNG writers.
#pragma once

#include <juce_graphics/juce_graphics.h>

// Writes an image as an 8-bit palette PNG with transparency. The filmstrips hold 128 shaded
// frames each; as true-colour PNGs they come out several times
// larger, and every byte is compiled into the plug-in. A palette fitted to each strip keeps them
// small at no visible cost.
//
// The image is a strip of numFrames frames stacked top to bottom. Each frame's rows are deflated
// on their own (the compressor's dictionary starts afresh at every frame), and the private chunk
// "frAM" lists where in the image data each frame's deflate data starts, as big-endian 32-bit
// offsets: a reader can then inflate any one frame without the frames before it. The file stays
// a plain PNG for every other reader.
bool writeIndexedPng (const juce::Image& image, const juce::File& file, int numFrames);

// Writes an image as an 8-bit RGBA PNG with the straight colours JUCE's PNG writer gives, or as
// RGB when every pixel is opaque, with every row unfiltered: the editor's background then
// compresses smaller than with the filters JUCE's writer picks, and its reader has only to copy
// each row (into three bytes a pixel, where the background needs no alpha).
bool writeTrueColourPng (const juce::Image& image, const juce::File& file);
