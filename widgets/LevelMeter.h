#pragma once

#include "widgets/ImageSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostrane::gui::widgets
{
// A vertical bar revealed from the bottom up to `level` (0 empty, 1 full). The owner writes
// `level` and `barWidth` and repaints; the meter itself has no timing or ballistics.
class LevelMeter : public juce::Component
{
public:
    LevelMeter();

    void paint (juce::Graphics& g) override;

    float level = 0.0f;
    float barWidth = 7.5f;

private:
    ImageSet images;
};
} // namespace ostrane::gui::widgets
