// The filmstrips are kept one byte a pixel and turned into 32-bit pixels only when a frame is
// drawn; what reaches the screen must be exactly what drawing the frame out of the strip as JUCE's
// PNG reader decodes it (32-bit pixels, cut out and stretched to the control's bounds) gives.
#include <gtest/gtest.h>

#include "SamePixels.h"
#include "widgets/FilmstripSliders.h"

#include "BinaryData.h"

namespace
{
using namespace ostrane::gui::widgets;

struct Control
{
    const char* strip;
    bool isFader;
    int filmstripIndex;
    int width, height; // in the editor, at its fixed size
};

const Control controls[] {
    { "Weight_Knob_128_png", false, 0, 95, 96 },   { "Air_Knib_128_png", false, 1, 94, 94 },
    { "Heat_Knob_128_png", false, 2, 77, 78 },     { "Punch_Knob_128_png", false, 3, 78, 78 },
    { "Ignite_Knob_128_png", false, 4, 197, 199 }, { "Input_Fader_128_png", true, 0, 113, 494 },
    { "Fader_Output_128_png", true, 1, 117, 487 },
};

juce::Image decodedByJuce (const char* resource)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resource, size);
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// A picture of width x height logical pixels at a display scale, set up as a component's snapshot
// is.
template <typename Painter>
juce::Image painted (int width, int height, float scale, Painter&& paint)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (scale * (float) width), juce::roundToInt (scale * (float) height), true);
    juce::Graphics g (image);
    if (scale != 1.0f)
        g.addTransform (juce::AffineTransform::scale ((float) image.getWidth() / (float) width, (float) image.getHeight() / (float) height));
    paint (g);
    return image;
}

// Frame `frame` of a 32-bit strip, stretched over the bounds.
juce::Image reference (const juce::Image& strip, int frame, int width, int height, float scale)
{
    const auto frameHeight = strip.getHeight() / 128;
    const auto picture = strip.getClippedImage ({ 0, frame * frameHeight, strip.getWidth(), frameHeight });
    return painted (width, height, scale, [&] (juce::Graphics& g)
                    { g.drawImage (picture, { 0.0f, 0.0f, (float) width, (float) height }, juce::RectanglePlacement::stretchToFit); });
}

TEST (FilmstripPixels, EveryControlDrawsTheSamePixelsAsFromTheDecodedStrip)
{
    // Values over a range of 0 to 127 and the frames they show: the ends, the middle of the
    // travel (63.5 rounds to the even 64), both sides of it and a few others.
    const std::pair<double, int> positions[] { { 0.0, 0 }, { 1.0, 1 }, { 40.0, 40 }, { 63.0, 63 }, { 63.5, 64 },
                                               { 64.0, 64 }, { 100.0, 100 }, { 126.0, 126 }, { 127.0, 127 } };

    BaseKnob knob;
    Fader fader;
    for (const auto& control : controls)
    {
        const auto strip = decodedByJuce (control.strip);
        ASSERT_TRUE (strip.isValid()) << control.strip;
        juce::Slider& slider = control.isFader ? static_cast<juce::Slider&> (fader) : knob;
        if (control.isFader)
            fader.filmstripIndex = control.filmstripIndex;
        else
            knob.filmstripIndex = control.filmstripIndex;
        slider.setRange (0.0, 127.0);

        // The editor's size, the same at a display scale of two, and the frame's own size.
        const std::tuple<int, int, float> sizes[] { { control.width, control.height, 1.0f },
                                                    { control.width, control.height, 2.0f },
                                                    { strip.getWidth(), strip.getHeight() / 128, 1.0f } };
        for (const auto& [width, height, scale] : sizes)
        {
            slider.setBounds (0, 0, width, height);
            for (const auto& [value, frame] : positions)
            {
                slider.setValue (value);
                const auto shown = slider.createComponentSnapshot (slider.getLocalBounds(), true, scale);
                EXPECT_TRUE (samePixels (shown, reference (strip, frame, width, height, scale)))
                    << control.strip << " at " << width << " x " << height << " (scale " << scale << "), value " << value;
            }
        }
    }
}
} // namespace
