#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ostrane::gui::widgets
{
// The editor's fourteen embedded pictures: the seven filmstrips as their palette indices, one
// byte a pixel (widgets/IndexedImage.h), the others as 32-bit pixels. Every widget holds its own
// set; the image cache decodes each picture once and all sets share it.
struct ImageSet
{
    ImageSet();

    // The first set of a session decodes the background on a helper thread; the first call here
    // waits for it. Message thread only.
    const juce::Image& getBackground() const;

    juce::Image weightKnob;
    juce::Image airKnob;
    juce::Image heatKnob;
    juce::Image punchKnob;
    juce::Image igniteKnob;
    juce::Image inputFader;
    juce::Image outputFader;
    juce::Image meterBar;
    juce::Image undoButton;
    juce::Image deleteButton;
    juce::Image loadButton;
    juce::Image saveButton;
    juce::Image bypassButton;

private:
    mutable juce::Image background;
};
} // namespace ostrane::gui::widgets
