/*
 * Paints a slider as a picture of its value. The constructor turns the chosen ImageSet members
 * into filmstrips; paint maps the value to a proportion and hands it to the strip at
 * filmstripIndex. BaseKnob and Fader supply just their pictures, drag style and focus shape.
 */
#include "widgets/FilmstripSliders.h"

namespace ostrane::gui::widgets
{
namespace
{
template <size_t numStrips, size_t... index>
std::array<Filmstrip, numStrips> makeStrips (const ImageSet& images, const std::array<juce::Image ImageSet::*, numStrips>& strips,
                                             std::index_sequence<index...>)
{
    return { Filmstrip (images.*strips[index])... };
}
} // namespace

// Relies on images being declared before filmstrips: members initialise in that order, and
// makeStrips reads the loaded pictures.
template <size_t numStrips>
FilmstripSlider<numStrips>::FilmstripSlider (std::array<juce::Image ImageSet::*, numStrips> strips, SliderStyle style,
                                             FocusShape shape)
    : ControlSlider (shape),
      filmstrips (makeStrips (images, strips, std::make_index_sequence<numStrips>()))
{
    setSliderStyle (style);
    setTextBoxStyle (NoTextBox, false, 0, 0);
}

template <size_t numStrips>
void FilmstripSlider<numStrips>::paint (juce::Graphics& g)
{
    // The slider's normalisable range, the bound parameter's own when attached, clamped to 0..1.
    const auto proportion = (float) valueToProportionOfLength (getValue());
    // An index out of range leaves just the focus ring.
    if (filmstripIndex >= 0 && filmstripIndex < (int) numStrips)
        filmstrips[(size_t) filmstripIndex].drawFrame (g, getWidth(), getHeight(), proportion);
    paintFocusRing (g);
}

// The template's bodies are here, so a new strip count needs its own instantiation.
template class FilmstripSlider<5>;
template class FilmstripSlider<2>;

BaseKnob::BaseKnob()
    : FilmstripSlider ({ &ImageSet::weightKnob, &ImageSet::airKnob, &ImageSet::heatKnob, &ImageSet::punchKnob, &ImageSet::igniteKnob },
                       RotaryVerticalDrag, FocusShape::round)
{
}

Fader::Fader()
    : FilmstripSlider ({ &ImageSet::inputFader, &ImageSet::outputFader }, LinearVertical, FocusShape::tall)
{
}
} // namespace ostrane::gui::widgets
