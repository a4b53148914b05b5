#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ostrane::gui::widgets
{
// The number of frames of a control's strip.
inline constexpr int framesPerStrip = 128;

// A control's pictures, frame k showing position k / (numFrames - 1): an indexed strip
// (widgets/IndexedImage.h), as the image set gives them, or any image with the frames stacked
// top to bottom.
struct Filmstrip
{
    explicit Filmstrip (juce::Image strip);

    // Draws the frame for a proportion 0..1 stretched over (0, 0, width, height).
    void drawFrame (juce::Graphics& g, int width, int height, float proportion);

    // The strip, shared with the image set it came from.
    juce::Image image;
    int numFrames = framesPerStrip;
    int frameHeight = 0;

private:
    juce::Image pixelsOf (int frame);

    bool indexed = false;

    // The 32-bit pixels of the frame last drawn from an indexed strip, kept while the frame
    // stays the same.
    juce::Image framePixels;
    int frameInPixels = -1;
};
} // namespace ostrane::gui::widgets
