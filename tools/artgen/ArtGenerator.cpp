// Draws the editor's pictures (background, filmstrips, meter bar, buttons) as PNG files.
// Usage: zephin-artgen OUTPUT_FOLDER
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <iostream>

namespace
{
constexpr int numFrames = 128;

const juce::Colour panel { 0xff1b1714 };
const juce::Colour ink { 0xffe9dcc6 };
const juce::Colour glow { 0xffff8a3d };

juce::Image drawFilmstrip (int frameWidth, int frameHeight, const std::function<void (juce::Graphics&, juce::Rectangle<float>, float)>& drawFrame)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * numFrames, true);
    juce::Graphics g (strip);
    for (int k = 0; k < numFrames; ++k)
    {
        juce::Graphics::ScopedSaveState state (g);
        const auto frame = juce::Rectangle<int> (0, k * frameHeight, frameWidth, frameHeight);
        g.reduceClipRegion (frame);
        drawFrame (g, frame.toFloat(), (float) k / (float) (numFrames - 1));
    }
    return strip;
}

void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float position)
{
    const auto size = juce::jmin (area.getWidth(), area.getHeight());
    const auto centre = area.getCentre();
    const auto radius = size * 0.5f * 0.86f;
    const auto start = juce::MathConstants<float>::pi * -0.8333f;
    const auto end = juce::MathConstants<float>::pi * 0.8333f;
    const auto angle = start + position * (end - start);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, start, end, true);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (track, juce::PathStrokeType (size * 0.04f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, start, angle, true);
    g.setColour (glow);
    g.strokePath (arc, juce::PathStrokeType (size * 0.04f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto body = juce::Rectangle<float> (size * 0.7f, size * 0.7f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a514a), body.getTopLeft(), juce::Colour (0xff1a1613), body.getBottomRight(), false));
    g.fillEllipse (body);
    g.setColour (juce::Colours::black);
    g.drawEllipse (body, size * 0.01f);

    const auto pointer = juce::Line<float> (centre.getPointOnCircumference (size * 0.12f, angle),
                                            centre.getPointOnCircumference (size * 0.32f, angle));
    g.setColour (ink);
    g.drawLine (pointer, size * 0.035f);
}

void drawFader (juce::Graphics& g, juce::Rectangle<float> area, float position)
{
    const auto track = area.reduced (area.getWidth() * 0.45f, area.getHeight() * 0.06f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillRoundedRectangle (track, track.getWidth() * 0.5f);

    const auto capHeight = area.getHeight() * 0.07f;
    const auto travel = track.getHeight() - capHeight;
    const auto cap = juce::Rectangle<float> (area.getWidth() * 0.5f, capHeight)
                         .withCentre ({ area.getCentreX(), track.getBottom() - capHeight * 0.5f - position * travel });
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6b625a), cap.getTopLeft(), juce::Colour (0xff25201c), cap.getBottomLeft(), false));
    g.fillRoundedRectangle (cap, capHeight * 0.15f);
    g.setColour (ink);
    g.fillRect (cap.withSizeKeepingCentre (cap.getWidth() * 0.8f, capHeight * 0.06f));
}

juce::Image drawMeterBar()
{
    juce::Image bar (juce::Image::ARGB, 18, 967, true);
    juce::Graphics g (bar);
    juce::ColourGradient gradient (juce::Colour (0xffd83b2a), 0.0f, 0.0f, juce::Colour (0xff3fbf5a), 0.0f, 967.0f, false);
    gradient.addColour (0.3, juce::Colour (0xffe8a93a));
    g.setGradientFill (gradient);
    g.fillRect (bar.getBounds());
    return bar;
}

juce::Image drawButton (int size, const std::function<void (juce::Graphics&, juce::Rectangle<float>)>& drawIcon)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat().reduced ((float) size * 0.06f);
    g.setColour (juce::Colour (0xff2a2420));
    g.fillRoundedRectangle (area, (float) size * 0.18f);
    g.setColour (ink);
    drawIcon (g, area.reduced ((float) size * 0.22f));
    return image;
}

juce::Image drawBackground()
{
    juce::Image image (juce::Image::ARGB, 2048, 1343, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (panel.brighter (0.15f), 0.0f, 0.0f, panel.darker (0.4f), 0.0f, 1343.0f, false));
    g.fillAll();
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: zephin-artgen OUTPUT_FOLDER\n";
        return 2;
    }
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "zephin-artgen: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto strokeIcon = [] (std::function<void (juce::Path&, juce::Rectangle<float>)> shape)
    {
        return [shape] (juce::Graphics& g, juce::Rectangle<float> r)
        {
            juce::Path p;
            shape (p, r);
            g.strokePath (p, juce::PathStrokeType (r.getWidth() * 0.12f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        };
    };

    const std::vector<std::pair<const char*, std::function<juce::Image()>>> pictures {
        { "BackgroundFinal.png", drawBackground },
        { "Weight_Knob_128.png", [] { return drawFilmstrip (190, 192, drawKnob); } },
        { "Air_Knib_128.png", [] { return drawFilmstrip (188, 188, drawKnob); } },
        { "Heat_Knob_128.png", [] { return drawFilmstrip (155, 156, drawKnob); } },
        { "Punch_Knob_128.png", [] { return drawFilmstrip (153, 156, drawKnob); } },
        { "Ignite_Knob_128.png", [] { return drawFilmstrip (392, 398, drawKnob); } },
        { "Input_Fader_128.png", [] { return drawFilmstrip (225, 986, drawFader); } },
        { "Fader_Output_128.png", [] { return drawFilmstrip (234, 972, drawFader); } },
        { "bar-new.png", drawMeterBar },
        { "Back.png", [=] { return drawButton (84, strokeIcon ([] (juce::Path& p, juce::Rectangle<float> r)
              { p.addCentredArc (r.getCentreX(), r.getCentreY(), r.getWidth() * 0.4f, r.getHeight() * 0.4f, 0.0f, -2.2f, 2.2f, true); })); } },
        { "Delete.png", [=] { return drawButton (84, strokeIcon ([] (juce::Path& p, juce::Rectangle<float> r)
              { p.addLineSegment ({ r.getTopLeft(), r.getBottomRight() }, 0.0f); p.addLineSegment ({ r.getTopRight(), r.getBottomLeft() }, 0.0f); })); } },
        { "Load.png", [=] { return drawButton (84, strokeIcon ([] (juce::Path& p, juce::Rectangle<float> r)
              { p.addRectangle (r.reduced (r.getWidth() * 0.1f)); })); } },
        { "Save.png", [=] { return drawButton (84, strokeIcon ([] (juce::Path& p, juce::Rectangle<float> r)
              { p.addRoundedRectangle (r.reduced (r.getWidth() * 0.1f), r.getWidth() * 0.1f); })); } },
        { "bypass.png", [=] { return drawButton (43, strokeIcon ([] (juce::Path& p, juce::Rectangle<float> r)
              { p.addCentredArc (r.getCentreX(), r.getCentreY(), r.getWidth() * 0.4f, r.getHeight() * 0.4f, 0.0f, 0.6f, 5.68f, true);
                p.addLineSegment ({ r.getCentreX(), r.getY(), r.getCentreX(), r.getCentreY() }, 0.0f); })); } },
    };

    for (const auto& [name, draw] : pictures)
    {
        const auto file = folder.getChildFile (name);
        if (! writePng (draw(), file))
        {
            std::cerr << "zephin-artgen: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
