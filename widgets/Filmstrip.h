#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ostrane::gui::widgets
{
// A control's 128 pictures stacked top to bottom in one image; frame k shows position k / 127.
struct Filmstrip
{
    explicit Filmstrip (juce::Image strip);

    // Draws the frame for a proportion 0..1 stretched over (0, 0, width, height).
    void drawFrame (juce::Graphics& g, int width, int height, float proportion);

    // The strip: an indexed image (widgets/IndexedImage.h), shared with the image set it came
    // from, or any other image.
    juce::Image image;
    int numFrames = 128;
    int frameHeight = 0;

private:
    juce::Image pixelsOf (int frame, juce::Rectangle<int> area);

    // The 32-bit pixels of the frame last drawn from an indexed strip, kept while the frame
    // stays the same.
    juce::Image framePixels;
    int frameInPixels = -1;
};
} // namespace ostrane::gui::widgets
