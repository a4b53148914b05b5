/*
 * Draws the filmstrip widgets and the level meter into off-screen images and judges them by the
 * pixels that come back. The filmstrip tests use made-up strips whose grey level is the frame
 * number, so one pixel tells which frame was drawn. The slider tests paint the embedded strips,
 * and the meter test counts lit rows. These checks rest on unpainted pixels staying transparent,
 * so alpha separates "drew nothing" from "drew black". The last test compares pixel storage
 * instead of colours.
 */
#include <gtest/gtest.h>

#include "widgets/Filmstrip.h"
#include "widgets/FilmstripSliders.h"
#include "widgets/IndexedImage.h"
#include "widgets/LevelMeter.h"

namespace
{
using namespace ostrane::gui::widgets;

// A strip whose frame k is filled with the grey level k, so a drawn frame tells its index: kept
// as palette indices, as the embedded strips are, or as 32-bit pixels.
juce::Image numberedStrip (int width, int frameHeight, bool indexed)
{
    if (! indexed)
    {
        juce::Image strip (juce::Image::ARGB, width, frameHeight * 128, true);
        for (int k = 0; k < 128; ++k)
            strip.clear ({ 0, k * frameHeight, width, frameHeight }, juce::Colour ((juce::uint8) k, (juce::uint8) k, (juce::uint8) k));
        return strip;
    }

    // Index k maps to grey k, so both forms of the strip give the same colour for a frame and the
    // tests can expect the same numbers from either.
    Palette greys {};
    for (size_t k = 0; k < greys.size(); ++k)
        greys[k].setARGB (255, (juce::uint8) k, (juce::uint8) k, (juce::uint8) k);
    IndexedStripBuilder strip (width, frameHeight, 128, greys);
    std::vector<juce::uint8> row ((size_t) width);
    for (int y = 0; y < frameHeight * 128; ++y)
    {
        // Integer division gives all rows of a frame one index: with a frame height of 6, rows 0
        // to 5 hold 0 and rows 762 to 767 hold 127. The builder needs every row before build(), or
        // the strip is invalid.
        std::fill (row.begin(), row.end(), (juce::uint8) (y / frameHeight));
        strip.addRow (row.data());
    }
    return strip.build();
}

// Draws one frame on a transparent target and reads its centre pixel. Returns -1 when that pixel
// is still transparent; testing red alone would not do, because frame 0 is opaque black and also
// has red 0.
int drawnFrame (Filmstrip& strip, float proportion, int width = 10, int height = 10)
{
    juce::Image target (juce::Image::ARGB, width, height, true);
    juce::Graphics g (target);
    strip.drawFrame (g, width, height, proportion);
    const auto pixel = target.getPixelAt (width / 2, height / 2);
    return pixel.getAlpha() == 0 ? -1 : pixel.getRed();
}

juce::Image paint (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), false, 1.0f);
}

int opaquePixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return count;
}

// Looks only at column 0, so it measures a bar that starts at the left edge. It counts lit rows
// wherever they are; the caller checks separately which end they start from.
int litRows (const juce::Image& image)
{
    int rows = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (0, y).getAlpha() > 0)
            ++rows;
    return rows;
}
} // namespace

TEST (Filmstrip, ProportionChoosesTheFrameWithRoundingToEven)
{
    for (const bool indexed : { true, false })
    {
        Filmstrip strip (numberedStrip (4, 6, indexed));
        EXPECT_EQ (strip.frameHeight, 6);
        struct Case { float proportion; int frame; };
        // The last frame is 127, so 0.25 gives 31.75 and frame 32, while 0.5 gives 63.5, exactly
        // halfway, and goes to the even 64.
        for (const auto& c : { Case { 0.0f, 0 }, Case { 1.0f, 127 }, Case { 0.5f, 64 }, Case { 0.25f, 32 }, Case { 1.0f / 127.0f, 1 } })
            EXPECT_EQ (drawnFrame (strip, c.proportion), c.frame) << c.proportion << (indexed ? " indexed" : "");
    }
}

// A strip keeps the pixels of the frame it drew; a copy of it draws its own frames.
TEST (Filmstrip, CopiesDrawTheirOwnFrames)
{
    Filmstrip strip (numberedStrip (4, 6, true));
    EXPECT_EQ (drawnFrame (strip, 1.0f), 127);
    // Copied after a draw, so the copy starts from a strip that already holds frame 127. If the
    // two shared those pixels, drawing frame 0 in the copy would show up in the original's next
    // draw.
    auto copy = strip;
    EXPECT_EQ (drawnFrame (copy, 0.0f), 0);
    EXPECT_EQ (drawnFrame (strip, 1.0f), 127);
}

TEST (Filmstrip, InvalidImageDrawsNothing)
{
    Filmstrip strip { juce::Image() };
    EXPECT_EQ (strip.frameHeight, 0);
    EXPECT_EQ (drawnFrame (strip, 0.5f), -1);
}

// Every widget draws the frame of its value from the embedded strips, stretched to its bounds.
TEST (FilmstripSliders, DrawTheFrameOfTheirValueAndNothingForUnknownIndices)
{
    BaseKnob knob;
    knob.setRange (0.0, 100.0);
    knob.setBounds (0, 0, 95, 96);
    Fader fader;
    fader.setRange (-30.0, 20.0);
    fader.setBounds (0, 0, 113, 494);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (fader.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);

    const auto differs = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };
    for (juce::Slider* slider : std::initializer_list<juce::Slider*> { &knob, &fader })
    {
        slider->setValue (slider->getMinimum());
        const auto atStart = paint (*slider);
        slider->setValue (slider->getMaximum() + 50.0); // clamped by the slider: the last frame
        const auto atEnd = paint (*slider);
        EXPECT_TRUE (differs (atStart, atEnd));
        EXPECT_GT (opaquePixels (atEnd), 0);
    }

    // Both sliders still stand at their maximum, whose frame has just been seen to paint
    // something, so a blank picture here can only come from the index.
    knob.filmstripIndex = 5;
    fader.filmstripIndex = 2;
    EXPECT_EQ (opaquePixels (paint (knob)), 0);
    EXPECT_EQ (opaquePixels (paint (fader)), 0);
}

TEST (LevelMeter, RevealsTheBarFromTheBottomUpToTheLevel)
{
    LevelMeter meter;
    meter.setBounds (0, 0, 8, 375);
    // JUCE makes a snapshot with an alpha channel only for a component that is not opaque; without
    // one, litRows would count every row.
    EXPECT_FALSE (meter.isOpaque());
    struct Case { float level, barWidth; int rows; };
    // Half of 375 is 187.5, which must light 188 rows. Levels outside 0 to 1 act as the nearest
    // end, and a width of zero or less draws nothing.
    const Case cases[] { { 0.0f, 7.5f, 0 }, { 0.5f, 7.5f, 188 }, { 1.0f, 7.5f, 375 }, { 1.7f, 7.5f, 375 },
                         { -0.3f, 7.5f, 0 }, { 1.0f, 0.0f, 0 }, { 1.0f, -2.0f, 0 } };
    for (const auto& c : cases)
    {
        meter.level = c.level;
        meter.barWidth = c.barWidth;
        const auto image = paint (meter);
        EXPECT_EQ (litRows (image), c.rows) << c.level << " / " << c.barWidth;
        // Only a partly lit bar has an edge to check: 188 rows fill 187 to 374, so row 186 must be
        // clear. A full bar would put that row at -1, outside the image.
        if (c.rows > 0 && c.rows < 375)
        {
            EXPECT_GT (image.getPixelAt (0, 374).getAlpha(), 0); // lit from the bottom up
            EXPECT_EQ (image.getPixelAt (0, 374 - c.rows).getAlpha(), 0);
        }
    }
}

// Every widget holds its own set, yet each picture is decoded once and shared; the strips stay
// indexed.
TEST (ImageSet, SetsShareTheDecodedPictures)
{
    const ImageSet first, second;
    for (const auto strip : { &ImageSet::weightKnob, &ImageSet::airKnob, &ImageSet::heatKnob, &ImageSet::punchKnob,
                              &ImageSet::igniteKnob, &ImageSet::inputFader, &ImageSet::outputFader })
        EXPECT_NE (paletteOf (first.*strip), nullptr);
    // Equal pointers prove sharing; two separate decodes would look alike but have storage of
    // their own.
    EXPECT_EQ (first.igniteKnob.getPixelData(), second.igniteKnob.getPixelData());
    EXPECT_EQ (first.getBackground().getPixelData(), second.getBackground().getPixelData());
    EXPECT_EQ (first.getBackground().getWidth(), 2048);
}
