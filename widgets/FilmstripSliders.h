#pragma once

#include "widgets/ControlSlider.h"
#include "widgets/Filmstrip.h"
#include "widgets/ImageSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ostrane::gui::widgets
{
// A control painted as the frame of one of its filmstrips.
template <size_t numStrips>
class FilmstripSlider : public ControlSlider
{
public:
    FilmstripSlider (std::array<juce::Image ImageSet::*, numStrips> strips, SliderStyle style, FocusShape shape);

    void paint (juce::Graphics& g) override;

    int filmstripIndex = 0;

protected:
    ImageSet images;
    std::array<Filmstrip, numStrips> filmstrips;
};

// The rotary controls: Weight, Air, Heat, Punch and Ignite looks (indices 0 to 4).
class BaseKnob : public FilmstripSlider<5>
{
public:
    BaseKnob();
};

// The vertical faders: input and output looks (indices 0 and 1).
class Fader : public FilmstripSlider<2>
{
public:
    Fader();
};
} // namespace ostrane::gui::widgets
