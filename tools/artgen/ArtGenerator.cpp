// Draws the editor's pictures (background, filmstrips, meter bar, buttons) as PNG files.
// Usage: zephin-artgen OUTPUT_FOLDER FONT_FOLDER
//        zephin-artgen --icon FILE.png     (the app's desktop icon)
//
// Everything is drawn in the background's own pixel units (2048 x 1343), the space in which the
// editor places its controls. A filmstrip frame is that same space mapped onto the frame, so a
// knob or fader cap lands exactly on the seat the panel draws for it.
#include "PngWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <iostream>

namespace
{
using Rect = juce::Rectangle<float>;
using Point = juce::Point<float>;

// Frame k shows position k / 127, so the first frame is exactly 0 and the last exactly 1. The
// count also goes to the strip writer in main, and the strips' file names carry it as text, so a
// change here has to reach those names too.
constexpr int numFrames = 128;
constexpr float pi = juce::MathConstants<float>::pi;

namespace palette
{
// Warm dark greys for the panel, metal for the moving parts, cream print and one amber glow.
const juce::Colour panelTop { 0xff2c251f }, panelBottom { 0xff161210 };
const juce::Colour plateTop { 0xff342b25 }, plateBottom { 0xff211b17 }, recess { 0xff0d0a09 };
const juce::Colour metalLight { 0xff5d5249 }, metalDark { 0xff1b1613 };
// The ink colour prints the labels and also tints the lit edges of all raised and hollow shapes,
// so altering it shifts the bevels along with the lettering.
const juce::Colour ink { 0xffe9dcc6 }, glow { 0xffff8a3d }, glowHot { 0xffffd7a6 };
const juce::Colour meterLow { 0xff6cbf4e }, meterMid { 0xffeeb03c }, meterHigh { 0xffe4472f };
} // namespace palette

// Where the editor puts each control, in background pixels.
namespace layout
{
const Rect panel { 0, 0, 2048, 1343 };
// Knob places need not be exactly square. The painters take half the shorter side as the radius,
// which gives 122.5 here.
const Rect weightKnob { 361, 876, 245, 247 };
const Rect airKnob { 1440, 877, 244, 244 };
const Rect heatKnob { 420, 324, 200, 201 };
const Rect punchKnob { 1425, 322, 201, 201 };
const Rect igniteKnob { 768, 485, 508, 515 };
// A fader's place has to hold the whole travel of its cap plus the cap's shadow. The cap spans 246
// to 279 + 1000 at its extremes, well inside 67 to 1343, and anything outside the place is cut off
// by the frame.
const Rect inputFader { 0, 67, 292, 1276 };
const Rect outputFader { 1745, 85, 303, 1257 };
const Rect inputMeter { 90, 278, 20, 969 };
// Mirrors the input meter about the panel's middle: the centres are 100 and 1948, which add up to
// the panel width of 2048.
const Rect outputMeter { 1938, 278, 20, 969 };
const Rect undoButton { 509, 31, 84, 84 };
const Rect deleteButton { 1455, 31, 84, 84 };
const Rect loadButton { 1350, 31, 84, 84 };
const Rect saveButton { 614, 31, 84, 84 };
const Rect bypassButton { 1908, 37, 72, 72 };
const Rect presetBox { 721, 32, 608, 83 };

// The fader caps travel over the meters' height, so the scale reads for both.
constexpr float faderTop = 278.0f;
// Must stay equal to the bottom of both meters, 278 + 969 = 1247, or the printed scale no longer
// matches the bars.
constexpr float faderBottom = 1247.0f;
// Each fader's track sits beside its meter, on the side facing the knobs.
const float inputTrackX = 172.0f;
// Mirrored from the input side: 2048 - 172 = 1876. It reads the panel's width, so panel has to be
// defined above it.
const float outputTrackX = panel.getWidth() - inputTrackX;
const float headerBottom = 150.0f;
// The plate runs from x = 316 to 1732. The fader numbers start at 254 and 1794, which leaves 62
// units on each side before they would touch it.
const Rect controlPlate { 316, 172, 1416, 1132 };
} // namespace layout

//==============================================================================
// Lettering, all in JetBrains Mono Bold: the lighter weights break up once the panel is shown at
// editor size.

juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    // A file that cannot be read gives a null pointer, and main tests the result for null before
    // anything is drawn with it.
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

// Tracking is a share of the font height, not a distance. The 66-unit wordmark with 0.14 gets
// about 9.2 extra units between its letters.
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float tracking)
{
    return juce::Font (typeface).withHeight (height).withExtraKerningFactor (tracking);
}

// Places text by the ink of its letters rather than their advance boxes (which carry the tracking
// after the last letter), so labels sit optically centred under their controls.
Rect drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font, Point anchor,
               juce::Justification horizontal, juce::Colour colour)
{
    // The line is laid out at the origin because its position there does not matter: the outline
    // is measured and moved to the anchor afterwards.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path letters;
    glyphs.createPath (letters);
    const auto bounds = letters.getBounds();
    // Picks which part of the ink lands on the anchor: its left edge, its right edge, or its
    // centre for any other justification.
    const auto x = horizontal.testFlags (juce::Justification::left)    ? bounds.getX()
                   : horizontal.testFlags (juce::Justification::right) ? bounds.getRight()
                                                                       : bounds.getCentreX();
    // The anchor's y is the vertical middle of the ink whatever the horizontal setting, so a label
    // can share a midline with the box or tick beside it.
    letters.applyTransform (juce::AffineTransform::translation (anchor.x - x, anchor.y - bounds.getCentreY()));

    // Printed on the panel: a faint shadow below lifts the print off the paint.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillPath (letters, juce::AffineTransform::translation (0.0f, font.getHeight() * 0.06f));
    g.setColour (colour);
    g.fillPath (letters);
    // The path has already been moved, so this is where the ink lies on the picture. drawHeader
    // relies on it to set the full stop after the wordmark.
    return letters.getBounds();
}

//==============================================================================
// Shared surface treatments

juce::Path roundedRect (Rect r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

juce::Path circle (Point centre, float radius)
{
    juce::Path p;
    p.addEllipse (Rect (radius * 2.0f, radius * 2.0f).withCentre (centre));
    return p;
}

// Casts the shadow of everything around the shape into the shape. The clip keeps the surround's
// own body out of sight, and the saved state lifts that clip again on return.
void drawInnerShadow (juce::Graphics& g, const juce::Path& shape, float radius, float drop, float alpha)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (shape);
    juce::Path surround;
    // The outer edge has to lie farther away than the shadow can reach, or its own soft border
    // would show up inside the hollow.
    surround.addRectangle (shape.getBounds().expanded (radius * 2.0f + drop));
    surround.addPath (shape);
    // With the even-odd rule the shape inside the rectangle becomes a hole. Under the non-zero
    // rule it could be filled as well, and no edge would be left to throw a shadow inwards.
    surround.setUsingNonZeroWinding (false);
    // Blur and drop are rounded to whole units, so very small depths get coarse. A hero lamp of
    // radius 254 has a depth of about 1.52, which becomes a blur of 3 and a drop of 2.
    juce::DropShadow (juce::Colours::black.withAlpha (alpha), juce::roundToInt (radius), { 0, juce::roundToInt (drop) })
        .drawForPath (g, surround);
}

// An edge catching the light from above: bright along the top, fading out below (raised), or
// the reverse for the lip of a hollow.
void drawLitEdge (juce::Graphics& g, const juce::Path& shape, float width, float alpha, bool raised)
{
    const auto bounds = shape.getBounds();
    const auto lit = palette::ink.withAlpha (alpha);
    // The faded end keeps the ink's hue at zero alpha, so the edge changes in strength but not in
    // colour along the way.
    const auto unlit = palette::ink.withAlpha (0.0f);
    g.setGradientFill (juce::ColourGradient::vertical (raised ? lit : unlit, raised ? unlit : lit, bounds));
    // The stroke is centred on the outline, so half its width falls outside the shape.
    g.strokePath (shape, juce::PathStrokeType (width));
}

// A hollow cut into the panel: dark floor, shadow under its upper edge, light on its lower lip.
void drawRecess (juce::Graphics& g, const juce::Path& shape, float depth)
{
    // The order matters: the floor would hide the inner shadow if it came later, and the lip has
    // to lie over both. A depth of 5 gives a shadow blur of 10 and a drop of 5, while the lip
    // keeps a width of 3 at any depth.
    const auto bounds = shape.getBounds();
    g.setGradientFill (juce::ColourGradient::vertical (palette::recess, palette::recess.brighter (0.35f), bounds));
    g.fillPath (shape);
    drawInnerShadow (g, shape, depth * 2.0f, depth, 0.9f);
    drawLitEdge (g, shape, 3.0f, 0.12f, false);
}

juce::ColourGradient metalGradient (Rect bounds)
{
    return juce::ColourGradient::vertical (palette::metalLight, palette::metalDark, bounds);
}

// A soft bloom: the same stroke drawn wide and faint, then narrow and strong.
void strokeGlowing (juce::Graphics& g, const juce::Path& path, float width, float strength)
{
    // Callers keep strength within 0 to 1, since it scales alpha values directly. The passes
    // overlap, so the light builds up towards the middle: a width of 6 is laid down at 30, 19.2
    // and 12, then 6 at full strength, then a hot core of 2.1.
    const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
    for (const auto& [scale, alpha] : { std::pair { 5.0f, 0.05f }, { 3.2f, 0.09f }, { 2.0f, 0.2f } })
    {
        g.setColour (palette::glow.withAlpha (alpha * strength));
        g.strokePath (path, juce::PathStrokeType (width * scale, joint, juce::PathStrokeType::rounded));
    }
    g.setColour (palette::glow.withAlpha (strength));
    g.strokePath (path, juce::PathStrokeType (width, joint, juce::PathStrokeType::rounded));
    g.setColour (palette::glowHot.withAlpha (0.85f * strength));
    g.strokePath (path, juce::PathStrokeType (width * 0.35f, joint, juce::PathStrokeType::rounded));
}

//==============================================================================
// Knobs

struct KnobStyle
{
    // The shares must rise from cap to skirt to arc, since the skirt is painted over the glow and
    // would cover a smaller arc. With a radius of 122.5 the satellite style puts the cap at 68.6,
    // the skirt at 85.75 and the arc at 105.35. The arc's widest bloom ends near 0.97 of the
    // radius, just inside the frame.
    float arcRadius;   // value arc, as a share of the knob's radius
    float skirtRadius; // knurled rim
    float capRadius;   // machined top
    int ridges;
    bool hero; // lamps instead of an arc, glowing pointer and a halo that grows with the value
};

const KnobStyle satelliteKnob { 0.86f, 0.70f, 0.56f, 40, false };
const KnobStyle heroKnob { 0.91f, 0.74f, 0.6f, 64, true };

// Angles run clockwise from twelve o'clock. The travel starts at -150 degrees and sweeps 300 to
// end at +150, leaving the gap at the bottom.
constexpr float arcStart = pi * -5.0f / 6.0f;
constexpr float arcSweep = pi * 5.0f / 3.0f;
// An odd count puts one lamp exactly at the top. The 30 gaps between 31 lamps share 300 degrees,
// so neighbours stand 10 degrees apart.
constexpr int heroLamps = 31;
// The light comes from the upper left.
constexpr float lightAngle = -0.55f;

float pointerAngle (float position)
{
    // Linear from 0 to 1: a position of 0.5 gives 0, straight up, and 0.25 gives -75 degrees.
    return arcStart + position * arcSweep;
}

juce::Path heroLamp (Point centre, float radius, int index)
{
    // Divided by the number of gaps, not of lamps, so that the first and last lamps sit on the two
    // ends of the sweep. Index 15 comes out at angle 0.
    const auto angle = arcStart + arcSweep * (float) index / (float) (heroLamps - 1);
    const auto length = radius * 0.075f;
    juce::Path lamp;
    // The lamp is built upright above the origin, turned about it and then moved to the knob.
    // Moving it first would swing it around the picture's corner instead. The ring radius comes
    // from heroKnob itself, not from a style handed in.
    lamp.addRoundedRectangle (Rect (radius * 0.045f, length).withCentre ({ 0.0f, -radius * heroKnob.arcRadius }), radius * 0.02f);
    lamp.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    return lamp;
}

// Everything of the knob that does not move: the arc's groove (or the dark lamps), the shadow on
// the panel and the lit, brushed metal.
void drawKnobWell (juce::Graphics& g, Point centre, float radius, const KnobStyle& style)
{
    if (style.hero)
    {
        for (int i = 0; i < heroLamps; ++i)
            drawRecess (g, heroLamp (centre, radius, i), radius * 0.006f);
    }
    else
    {
        // Three strokes make the groove's lit lower lip: a dark one, a faint light one that is
        // slightly wider and shifted down, and a narrower dark one that covers the light except
        // along the edge. At radius 122.5 the widths are about 8.6, 9.2 and 7.4, with a shift of
        // 1.5.
        juce::Path groove;
        groove.addCentredArc (centre.x, centre.y, radius * style.arcRadius, radius * style.arcRadius, 0.0f,
                              arcStart, arcStart + arcSweep, true);
        g.setColour (palette::recess);
        g.strokePath (groove, juce::PathStrokeType (radius * 0.07f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (palette::ink.withAlpha (0.05f));
        g.strokePath (groove, juce::PathStrokeType (radius * 0.075f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      juce::AffineTransform::translation (0.0f, radius * 0.012f));
        g.setColour (palette::recess);
        g.strokePath (groove, juce::PathStrokeType (radius * 0.06f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

// Nothing here depends on the position, so the strip draws it once and the highlights stay put
// while the marks turn over it. It has to be painted after the glow, because the skirt hides the
// inner part of the halo.
void drawKnobBody (juce::Graphics& g, Point centre, float radius, const KnobStyle& style)
{
    const auto skirtRadius = radius * style.skirtRadius;
    const auto capRadius = radius * style.capRadius;
    const auto skirt = circle (centre, skirtRadius);
    juce::DropShadow (juce::Colours::black.withAlpha (0.75f), juce::roundToInt (radius * 0.16f),
                      { 0, juce::roundToInt (radius * 0.08f) })
        .drawForPath (g, skirt);

    // Black anodised rim around a bright turned top.
    g.setGradientFill (juce::ColourGradient::vertical (palette::metalLight.darker (0.6f), palette::metalDark.darker (0.5f), skirt.getBounds()));
    g.fillPath (skirt);
    drawLitEdge (g, skirt, radius * 0.02f, 0.35f, true);

    // The top: a shallow step down from the skirt, then concentric turning marks.
    const auto cap = circle (centre, capRadius);
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), juce::roundToInt (radius * 0.04f),
                      { 0, juce::roundToInt (radius * 0.025f) })
        .drawForPath (g, cap);
    // The gradient spans exactly the cap, from its top edge to its bottom edge, so the shading has
    // the same range at any knob size.
    g.setGradientFill (juce::ColourGradient (palette::metalLight.darker (0.25f), centre.translated (0.0f, -capRadius),
                                             palette::metalDark.brighter (0.25f), centre.translated (0.0f, capRadius), false));
    g.fillPath (cap);

    // A fixed seed gives the same sequence of light and dark rings on each run and for each knob,
    // so a rebuilt picture does not differ by chance.
    juce::Random turning (0x7e1f);
    // The step grows with the knob, 1.8 units at radius 100 and about 4.6 at 254. The floor of 1.5
    // takes over below a radius of about 83.
    const auto ringStep = juce::jmax (1.5f, radius * 0.018f);
    for (auto r = ringStep; r < capRadius; r += ringStep)
    {
        g.setColour ((turning.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (turning.nextFloat() * 0.05f));
        g.strokePath (circle (centre, r), juce::PathStrokeType (ringStep * 0.6f));
    }

    // Turned metal shines in two opposite wedges lined up with the light.
    constexpr int wedges = 180;
    for (int i = 0; i < wedges; ++i)
    {
        const auto from = 2.0f * pi * (float) i / (float) wedges;
        // Taking the absolute value makes the wedge opposite the light shine as well, and the
        // tenth power keeps both narrow: 30 degrees off the light about 0.24 of the shine is left,
        // and at 45 degrees about 0.03.
        const auto shine = std::pow (std::abs (std::cos (from - lightAngle)), 10.0f);
        juce::Path wedge;
        // Each wedge spans 2 degrees and runs 0.01 radians into the next, so that no thin seams
        // show between their smoothed edges.
        wedge.addPieSegment (Rect (capRadius * 2.0f, capRadius * 2.0f).withCentre (centre), from,
                             from + 2.0f * pi / (float) wedges + 0.01f, 0.0f);
        g.setColour (juce::Colours::white.withAlpha (0.13f * shine));
        g.fillPath (wedge);
    }

    drawLitEdge (g, cap, radius * 0.015f, 0.3f, true);
}

// Moves with the value: the glowing arc (or lamps), and for the big knob a halo beneath it.
void drawKnobGlow (juce::Graphics& g, Point centre, float radius, const KnobStyle& style, float position)
{
    if (style.hero)
    {
        // The lit amount is counted in lamps, so the leading lamp fades in instead of switching
        // on. At position 0.51 it is 15.3: lamps 0 to 15 are full, lamp 16 has strength 0.3 and
        // lamp 17 stays dark.
        const auto lit = position * (float) (heroLamps - 1);
        for (int i = 0; i < heroLamps; ++i)
        {
            const auto strength = juce::jlimit (0.0f, 1.0f, lit - (float) i + 1.0f);
            // At position 0 the formula still gives lamp 0 a strength of 1, so the position is
            // tested as well to leave the whole ring dark.
            if (position > 0.0f && strength > 0.0f)
            {
                const auto lamp = heroLamp (centre, radius, i);
                strokeGlowing (g, lamp, radius * 0.012f, strength);
                g.setColour (palette::glow.interpolatedWith (palette::glowHot, 0.5f).withAlpha (strength));
                g.fillPath (lamp);
            }
        }
        // The halo spills out from under the rim and fades a little way onto the lamps' ring.
        constexpr float spill = 1.16f;
        const auto reach = radius * style.skirtRadius * spill;
        // The halo's strength follows the position, so at 0 it is fully transparent.
        const auto warmth = palette::glow.withAlpha (0.45f * position);
        juce::ColourGradient halo (warmth, centre, palette::glow.withAlpha (0.0f), centre.translated (reach, 0.0f), true);
        // Holds the colour even from the centre to the skirt's edge, at 1 / 1.16 or about 0.86 of
        // the reach, and lets it fade only beyond that. Without this stop most of the fading would
        // happen under the body, where it is hidden.
        halo.addColour (1.0 / spill, warmth);
        g.setGradientFill (halo);
        g.fillPath (circle (centre, reach));
        return;
    }
    // At zero the arc has no length, so nothing is drawn and the groove stays empty.
    if (position <= 0.0f)
        return;
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius * style.arcRadius, radius * style.arcRadius, 0.0f, arcStart,
                       pointerAngle (position), true);
    strokeGlowing (g, arc, radius * 0.045f, 1.0f);
}

// Moves with the value: the knurling on the rim and the pointer.
void drawKnobMarks (juce::Graphics& g, Point centre, float radius, const KnobStyle& style, float position)
{
    const auto angle = pointerAngle (position);
    // Keeps the ridges on the bare ring of the skirt: for the satellite style they run from 0.595
    // to 0.688 of the radius, between the cap's edge at 0.56 and the rim at 0.70.
    const auto inner = radius * (style.capRadius + 0.035f);
    const auto outer = radius * (style.skirtRadius - 0.012f);
    for (int i = 0; i < style.ridges; ++i)
    {
        // Ridge 0 sits at the pointer's angle and the rest are spaced evenly from it, so the
        // knurling turns with the pointer as one piece.
        const auto a = angle + 2.0f * pi * (float) i / (float) style.ridges;
        // Measured against the fixed light, not the knob's rotation, so a ridge brightens as it
        // turns towards the light. It runs from 1 facing the light to 0 opposite, giving the
        // highlight an alpha of 0.21 down to 0.05.
        const auto facing = 0.5f + 0.5f * std::cos (a - lightAngle);
        const juce::Line<float> ridge (centre.getPointOnCircumference (inner, a), centre.getPointOnCircumference (outer, a));
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawLine (ridge, radius * 0.022f);
        // The highlight sits 35 percent of a ridge's spacing clockwise of its dark line. With 40
        // ridges 9 degrees apart, that is 3.15 degrees.
        const auto edge = 2.0f * pi / (float) style.ridges * 0.35f;
        g.setColour (juce::Colours::white.withAlpha (0.05f + 0.16f * facing));
        g.drawLine ({ centre.getPointOnCircumference (inner, a + edge), centre.getPointOnCircumference (outer, a + edge) },
                    radius * 0.01f);
    }

    // The pointer stops 0.06 of the radius short of the cap's edge, so it ends at 0.50 on a
    // satellite knob and 0.54 on the hero.
    const juce::Line<float> pointer (centre.getPointOnCircumference (radius * (style.hero ? 0.2f : 0.16f), angle),
                                     centre.getPointOnCircumference (radius * (style.capRadius - 0.06f), angle));
    juce::Path line;
    // The segment has no thickness of its own; the strokes below give it its width and round ends.
    line.addLineSegment (pointer, 0.0f);
    const auto width = radius * (style.hero ? 0.05f : 0.065f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (line, juce::PathStrokeType (width * 1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (0.0f, radius * 0.015f));
    if (style.hero)
    {
        // Starts at strength 0.6, so the hero's pointer can still be read at position 0, where all
        // its lamps are dark.
        strokeGlowing (g, line, width * 0.8f, 0.6f + 0.4f * position);
        return;
    }
    g.setColour (palette::ink);
    g.strokePath (line, juce::PathStrokeType (width * 0.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
// Filmstrips

struct Strip
{
    // The size of one frame in the strip's own pixels, while place is in background pixels. The
    // two may differ slightly in proportion, because the editor's stretching undoes it.
    int frameWidth, frameHeight;
    Rect place; // where the editor stretches each frame, in background pixels
};

// Maps background pixels inside the control's place onto the given frame of its strip.
juce::AffineTransform toFrame (const Strip& strip, int frame)
{
    // The frame offset comes last because it is already in strip pixels and must not be scaled.
    // For the 190 x 192 Weight strip, the knob's centre (483.5, 999.5) lands on (95, 96) in frame
    // 0 and on (95, 480) in frame 2.
    return juce::AffineTransform::translation (-strip.place.getX(), -strip.place.getY())
        .scaled ((float) strip.frameWidth / strip.place.getWidth(), (float) strip.frameHeight / strip.place.getHeight())
        .translated (0.0f, (float) (frame * strip.frameHeight));
}

using Painter = std::function<void (juce::Graphics&)>;
using MovingPainter = std::function<void (juce::Graphics&, float position)>;

// Unchanging art, drawn once at frame size and stamped into every frame.
juce::Image drawFixedLayer (const Strip& strip, const Painter& paint)
{
    // The layer starts out transparent, so wherever the painter leaves it empty the layers stamped
    // beneath show through.
    juce::Image layer (juce::Image::ARGB, strip.frameWidth, strip.frameHeight, true);
    juce::Graphics g (layer);
    g.addTransform (toFrame (strip, 0));
    paint (g);
    return layer;
}

// A frame is a stack of layers: fixed pictures, and art drawn anew for each position.
struct Layer
{
    // Set exactly one of the two. A valid image wins and moving is then ignored; with neither set,
    // drawing the strip would call an empty function, which throws.
    juce::Image fixed;
    MovingPainter moving;
};

juce::Image drawFilmstrip (const Strip& strip, const std::vector<Layer>& layers)
{
    // Frames are stacked downwards in one tall image. The input fader's strip is 225 x 126208
    // pixels, roughly 114 MB at four bytes each, so frame sizes weigh heavily on memory.
    juce::Image image (juce::Image::ARGB, strip.frameWidth, strip.frameHeight * numFrames, true);
    juce::Graphics g (image);
    for (int k = 0; k < numFrames; ++k)
    {
        juce::Graphics::ScopedSaveState frameState (g);
        // Shadows and blooms can reach past a frame's edge, and the clip keeps them from spilling
        // into the neighbouring frame. It is set before any transform, so it is in strip pixels.
        g.reduceClipRegion (0, k * strip.frameHeight, strip.frameWidth, strip.frameHeight);
        for (const auto& layer : layers)
        {
            if (layer.fixed.isValid())
            {
                // Stamped without the transform, since the layer is already at frame size.
                g.drawImageAt (layer.fixed, 0, k * strip.frameHeight);
                continue;
            }
            juce::Graphics::ScopedSaveState layerState (g);
            // The transform belongs to this layer alone. The saved state around it stops
            // transforms from piling up and also drops any clip the painter adds, which
            // drawFaderCap relies on.
            g.addTransform (toFrame (strip, k));
            layer.moving (g, (float) k / (float) (numFrames - 1));
        }
    }
    return image;
}

// The layers run from bottom to top: well, glow, body, marks. The body is fixed yet lies over the
// moving glow, so the well and the body need separate layers. The painters hold references to
// locals here, which is sound because drawFilmstrip finishes before this returns.
juce::Image drawKnobStrip (int frameWidth, int frameHeight, Rect place, const KnobStyle& style)
{
    const Strip strip { frameWidth, frameHeight, place };
    const auto centre = place.getCentre();
    // Half the shorter side keeps the knob round and inside its place: 254 for the Ignite knob's
    // 508 x 515. drawControlPlate works out its recesses the same way, so the two have to change
    // together.
    const auto radius = juce::jmin (place.getWidth(), place.getHeight()) * 0.5f;
    return drawFilmstrip (strip, {
        { drawFixedLayer (strip, [&] (juce::Graphics& g) { drawKnobWell (g, centre, radius, style); }), {} },
        { {}, [&] (juce::Graphics& g, float position) { drawKnobGlow (g, centre, radius, style, position); } },
        { drawFixedLayer (strip, [&] (juce::Graphics& g) { drawKnobBody (g, centre, radius, style); }), {} },
        { {}, [&] (juce::Graphics& g, float position) { drawKnobMarks (g, centre, radius, style, position); } },
    });
}

//==============================================================================
// Faders

constexpr float capWidth = 100.0f;
// The cap is centred on its value, so at either end of the travel half of this height, 32 units,
// reaches beyond the meter.
constexpr float capHeight = 64.0f;

// The input and output trims, in dB, spread evenly over the fader's travel.
constexpr int trimMinDb = -30;
// These limits shape the printed scale alone. 0 dB lies at (0 + 30) / 50 = 0.6 of the travel, not
// at its middle.
constexpr int trimMaxDb = 20;

// Position 0 is the bottom, at 1247, and 1 the top, at 278; y grows downwards, hence the
// subtraction. The printed scale uses this same function, which keeps its ticks level with the
// cap's index line.
float faderCapY (float position)
{
    return layout::faderBottom - position * (layout::faderBottom - layout::faderTop);
}

// The clip set here is left in place on return, so the caller has to save and restore the graphics
// state around the call. On the input side it blocks the column from x = 87 to 113; the cap starts
// at 122, but its shadow would reach into that column.
void drawFaderCap (juce::Graphics& g, float trackX, const Rect& meter, float position)
{
    // The meter shines through beside the cap: keep it clear of the cap and its shadow.
    g.excludeClipRegion (meter.expanded (3.0f, 0.0f).withY (0.0f).withHeight (layout::panel.getHeight()).toNearestInt());

    const auto cap = Rect (capWidth, capHeight).withCentre ({ trackX, faderCapY (position) });
    const auto body = roundedRect (cap, 9.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.8f), 22, { 0, 14 }).drawForPath (g, body);
    g.setGradientFill (metalGradient (cap));
    g.fillPath (body);

    // Grip grooves above and below the index line, lit on their lower edge.
    for (const auto offset : { -22.0f, -14.0f, 14.0f, 22.0f })
    {
        // Each groove is a dark bar 3 units high, and the 2-unit light line drawn below starts
        // exactly where the bar ends.
        const auto groove = Rect (cap.getWidth() - 22.0f, 3.0f).withCentre ({ trackX, cap.getCentreY() + offset });
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRect (groove);
        g.setColour (palette::ink.withAlpha (0.12f));
        g.fillRect (groove.translated (0.0f, 3.0f).withHeight (2.0f));
    }
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    // A dark bed 6 units longer than the index would need on neither side: it extends 2 units past
    // the line at each end and 1.75 above and below, which sets the light line off from the metal.
    // Its centre is the exact value.
    g.fillRoundedRectangle (Rect (cap.getWidth() - 12.0f, 8.0f).withCentre (cap.getCentre()), 3.0f);
    g.setColour (palette::ink);
    g.fillRoundedRectangle (Rect (cap.getWidth() - 16.0f, 4.5f).withCentre (cap.getCentre()), 2.0f);

    drawLitEdge (g, body, 3.0f, 0.4f, true);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (body, juce::PathStrokeType (1.5f));
}

void drawFaderTrack (juce::Graphics& g, float trackX)
{
    // The slot outruns the travel by 22.4 units at each end, from about 255.6 to 1269.4. At the
    // extremes the cap reaches 32 units past the travel, so it still covers the slot's end.
    const auto slot = Rect (16.0f, layout::faderBottom - layout::faderTop + capHeight * 0.7f)
                          .withCentre ({ trackX, (layout::faderTop + layout::faderBottom) * 0.5f });
    drawRecess (g, roundedRect (slot, 8.0f), 5.0f);
}

// The track is a fixed layer and the cap is redrawn above it for each position. Both use
// background coordinates, so trackX and meter are passed exactly as the layout gives them.
juce::Image drawFaderStrip (int frameWidth, int frameHeight, Rect place, float trackX, Rect meter)
{
    const Strip strip { frameWidth, frameHeight, place };
    return drawFilmstrip (strip, {
        { drawFixedLayer (strip, [=] (juce::Graphics& g) { drawFaderTrack (g, trackX); }), {} },
        { {}, [=] (juce::Graphics& g, float position) { drawFaderCap (g, trackX, meter, position); } },
    });
}

//==============================================================================
// Meter

juce::ColourGradient meterGradient (Rect bar)
{
    // Fractions count from the top. On a bar 969 high the red holds for the first 97 units, turns
    // to amber by 291 and to green by 581, then stays green to the bottom.
    juce::ColourGradient gradient (palette::meterHigh, bar.getX(), bar.getY(), palette::meterLow, bar.getX(), bar.getBottom(), false);
    gradient.addColour (0.1, palette::meterHigh);
    gradient.addColour (0.3, palette::meterMid);
    gradient.addColour (0.6, palette::meterLow);
    return gradient;
}

juce::Image drawMeterBar()
{
    // Drawn directly in its own pixels without the background mapping. The bar is two pixels
    // smaller each way than the 20 x 969 meter in the layout. Its gradient goes by proportion, so
    // the colours still match the unlit meter on the background.
    juce::Image image (juce::Image::ARGB, 18, 967, true);
    juce::Graphics g (image);
    const auto bar = image.getBounds().toFloat();
    g.setGradientFill (meterGradient (bar));
    g.fillRect (bar);
    // Rounded like a lit tube: brighter down the middle, darker at the sides.
    juce::ColourGradient tube (juce::Colours::black.withAlpha (0.35f), bar.getX(), 0.0f,
                               juce::Colours::black.withAlpha (0.35f), bar.getRight(), 0.0f, false);
    // The highlight sits a little left of the middle, in keeping with light from the left.
    tube.addColour (0.45, juce::Colours::white.withAlpha (0.28f));
    g.setGradientFill (tube);
    g.fillRect (bar);
    return image;
}

//==============================================================================
// Buttons

juce::Image drawButton (int size, bool round, const Painter& drawIcon)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    // Button art is laid out on an 84-unit grid whatever the output size. At 43 pixels a unit is
    // about 0.51 pixels, so icon painters need not know the size.
    const auto unit = (float) size / 84.0f;
    g.addTransform (juce::AffineTransform::scale (unit));
    // The 5-unit margin leaves a body 74 units across and gives its shadow some room inside the
    // picture.
    const auto area = Rect (84.0f, 84.0f).reduced (5.0f);
    const auto body = round ? circle (area.getCentre(), area.getWidth() * 0.5f) : roundedRect (area, 15.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 5, { 0, 3 }).drawForPath (g, body);
    g.setGradientFill (juce::ColourGradient::vertical (palette::metalLight.darker (0.2f), palette::metalDark.brighter (0.1f), area));
    g.fillPath (body);
    drawLitEdge (g, body, 2.5f, 0.3f, true);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (body, juce::PathStrokeType (1.2f));
    drawIcon (g);
    return image;
}

// Icons are drawn on an 84-unit grid, centred on (42, 42).
void strokeIcon (juce::Graphics& g, const juce::Path& icon)
{
    const juce::PathStrokeType stroke (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (icon, stroke, juce::AffineTransform::translation (0.0f, 1.5f));
    g.setColour (palette::ink);
    g.strokePath (icon, stroke);
}

// Open strokes through the given points; a stroke that ends where it starts outlines a shape.
juce::Path polylines (std::initializer_list<std::initializer_list<Point>> lines)
{
    juce::Path p;
    for (const auto& line : lines)
    {
        // Each line needs at least one point, since the first is read without a check.
        p.startNewSubPath (*line.begin());
        for (auto point = line.begin() + 1; point != line.end(); ++point)
            p.lineTo (*point);
    }
    return p;
}

juce::Path undoIcon()
{
    // The second stroke ends at (47, 35), which is the top of the arc's circle. The arc therefore
    // continues it without a jump, turns clockwise to (47, 57), and the last line runs left from
    // there.
    auto p = polylines ({ { { 36, 27 }, { 28, 35 }, { 36, 43 } }, { { 28, 35 }, { 47, 35 } } });
    p.addCentredArc (47.0f, 46.0f, 11.0f, 11.0f, 0.0f, 0.0f, pi, false);
    p.lineTo (33.0f, 57.0f);
    return p;
}

juce::Path saveIcon()
{
    auto p = polylines ({ { { 27, 27 }, { 51, 27 }, { 58, 34 }, { 58, 58 }, { 27, 58 }, { 27, 27 } },
                          { { 34, 27 }, { 34, 36 }, { 48, 36 }, { 48, 27 } } });
    // The lower box ends at y = 58, on the outline's bottom edge, so the two strokes merge there.
    p.addRoundedRectangle (34.0f, 45.0f, 17.0f, 13.0f, 2.0f);
    return p;
}

juce::Path loadIcon()
{
    // The back's open stroke ends at (55, 40), on the top edge of the front flap, and both start
    // from (25, 57), so the two strokes read as one folder.
    return polylines ({ { { 25, 57 }, { 25, 28 }, { 36, 28 }, { 40, 33 }, { 55, 33 }, { 55, 40 } },
                        { { 25, 57 }, { 31, 40 }, { 60, 40 }, { 54, 57 }, { 25, 57 } } });
}

juce::Path deleteIcon()
{
    // The lid comes first; the handle and the bin's sides start and end on its line at y = 31, so
    // they join it without gaps.
    return polylines ({ { { 26, 31 }, { 58, 31 } },
                        { { 37, 31 }, { 38, 25 }, { 46, 25 }, { 47, 31 } },
                        { { 30, 31 }, { 33, 59 }, { 51, 59 }, { 54, 31 } },
                        { { 38.5f, 38 }, { 39, 52 } },
                        { { 45.5f, 38 }, { 45, 52 } } });
}

// The power sign glows while the effect runs; the editor darkens it while bypass is engaged.
void drawPowerIcon (juce::Graphics& g)
{
    juce::Path p;
    // Leaves a gap of 1.4 radians, about 80 degrees, at the top of the ring. The upright stroke
    // passes through it, from above the ring's top at y = 27 down to just short of its centre.
    p.addCentredArc (42.0f, 44.0f, 17.0f, 17.0f, 0.0f, 0.7f, 2.0f * pi - 0.7f, true);
    p.startNewSubPath (42.0f, 22.0f);
    p.lineTo (42.0f, 41.0f);
    strokeGlowing (g, p, 6.0f, 1.0f);
}

//==============================================================================
// Background

void drawPanelSurface (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient::vertical (palette::panelTop, palette::panelBottom, layout::panel));
    g.fillAll();

    // Fine horizontal brushing, fixed by the seed so every build draws the same panel.
    juce::Random brushing (0x2e9f1);
    for (int i = 0; i < 5000; ++i)
    {
        // The streaks depend on the order of these random calls as well as on the seed. Adding,
        // removing or swapping one changes all streaks that follow.
        const auto y = brushing.nextFloat() * layout::panel.getHeight();
        // Starting up to 200 units left of the panel lets some streaks run in from outside, so the
        // left edge does not show a row of beginnings.
        const auto x = brushing.nextFloat() * layout::panel.getWidth() - 200.0f;
        const auto length = 150.0f + brushing.nextFloat() * 500.0f;
        g.setColour ((brushing.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (0.012f + brushing.nextFloat() * 0.02f));
        g.fillRect (Rect (x, y, length, 2.0f));
    }

    // Darkens the panel towards its corners. The radius is the distance from centre to corner,
    // about 1224, so the full 0.4 is reached only there, while the middle of the top edge gets
    // about 0.22.
    const auto centre = layout::panel.getCentre();
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, centre, juce::Colours::black.withAlpha (0.4f),
                                             layout::panel.getTopLeft(), true));
    g.fillAll();
}

void drawHeader (juce::Graphics& g, const juce::Typeface::Ptr& bold)
{
    // Separator groove between the header and the controls.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (Rect (0.0f, layout::headerBottom, layout::panel.getWidth(), 3.0f));
    g.setColour (palette::ink.withAlpha (0.07f));
    g.fillRect (Rect (0.0f, layout::headerBottom + 3.0f, layout::panel.getWidth(), 2.0f));

    // Lettering is centred on the preset box's middle, y = 73.5, so that it lines up with the
    // header's controls.
    const auto midline = layout::presetBox.getCentreY();
    const auto wordmark = drawText (g, "ZEPHIN", makeFont (bold, 66.0f, 0.14f), { 52.0f, midline },
                                    juce::Justification::left, palette::ink);
    // The glowing full stop is the product's mark.
    g.setColour (palette::glow);
    // The dot's centre is half its height above the ink's bottom, so it rests on the letters' base
    // line. Its left edge is 10.5 units from the last letter.
    g.fillEllipse (Rect (13.0f, 13.0f).withCentre ({ wordmark.getRight() + 17.0f, wordmark.getBottom() - 6.5f }));
    drawText (g, "QUORREL", makeFont (bold, 30.0f, 0.35f), { 1870.0f, midline }, juce::Justification::right,
              palette::ink.withAlpha (0.6f));

    // Each hollow is 6 units wider than its button all round. Undo and Save are 21 units apart,
    // which leaves 9 between their hollows.
    for (const auto& button : { layout::undoButton, layout::saveButton, layout::loadButton, layout::deleteButton })
        drawRecess (g, roundedRect (button.expanded (6.0f), 20.0f), 4.0f);
    drawRecess (g, circle (layout::bypassButton.getCentre(), 38.0f), 4.0f);

    const auto display = roundedRect (layout::presetBox, 12.0f);
    drawRecess (g, display, 7.0f);
    // A faint warm wash, as if the display were lit from within.
    g.setGradientFill (juce::ColourGradient (palette::glow.withAlpha (0.07f), layout::presetBox.getCentre(),
                                             palette::glow.withAlpha (0.0f), layout::presetBox.getCentre().translated (300.0f, 0.0f), true));
    // Filled after the recess so the warmth tints its floor and shadow; filling the rounded shape
    // keeps it inside the display.
    g.fillPath (display);
}

// scaleOnRight puts the ticks and numbers on the side of the track away from the meter: right for
// the input, left for the output.
void drawFaderSection (juce::Graphics& g, const juce::Typeface::Ptr& bold, float trackX, Rect meter,
                       const juce::String& label, bool scaleOnRight)
{
    drawText (g, label, makeFont (bold, 30.0f, 0.2f), { trackX, 208.0f }, juce::Justification::centred, palette::ink.withAlpha (0.8f));

    drawRecess (g, roundedRect (meter.expanded (5.0f), 6.0f), 4.0f);
    // The unlit meter, so an idle meter still reads as one.
    g.setGradientFill (meterGradient (meter));
    // Has to follow the gradient, because setting a new fill replaces the opacity too.
    g.setOpacity (0.12f);
    g.fillRect (meter);
    g.setOpacity (1.0f);

    // The dB scale is printed beside the track (the track itself belongs to the fader's picture).
    const auto side = scaleOnRight ? 1.0f : -1.0f;
    // Starts 8 units clear of the cap's edge, so the cap never covers a tick: x = 230 for the
    // input and 1818 for the output.
    const auto tickStart = trackX + side * (capWidth * 0.5f + 8.0f);
    const auto numbers = makeFont (bold, 29.0f, 0.0f);
    for (auto db = trimMaxDb; db >= trimMinDb; db -= 5)
    {
        // Turns decibels into a fader position and then a height: +10 dB is 40 / 50 = 0.8 and
        // lands at y = 471.8.
        const auto y = faderCapY ((float) (db - trimMinDb) / (float) (trimMaxDb - trimMinDb));
        // Steps of 5 between the tens get a dot and no number. The remainder of a negative value
        // is negative in C++, so the test compares with zero and also works for -25.
        if (db % 10 != 0)
        {
            g.setColour (palette::ink.withAlpha (0.35f));
            g.fillEllipse (Rect (6.0f, 6.0f).withCentre ({ tickStart + side * 3.0f, y }));
            continue;
        }
        const auto colour = db == 0 ? palette::glow : palette::ink.withAlpha (0.65f);
        g.setColour (colour);
        // A rectangle needs its left corner, and on the output side the tick runs leftwards from
        // tickStart, so the smaller x is taken: 1802 there.
        g.fillRect (Rect (juce::jmin (tickStart, tickStart + side * 16.0f), y - 1.5f, 16.0f, 3.0f));
        drawText (g, (db > 0 ? "+" : "") + juce::String (db), numbers, { tickStart + side * 24.0f, y },
                  scaleOnRight ? juce::Justification::left : juce::Justification::right, colour);
    }
}

void drawScrew (juce::Graphics& g, Point centre, float angle)
{
    const auto head = circle (centre, 11.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 4, { 0, 2 }).drawForPath (g, head);
    g.setGradientFill (metalGradient (head.getBounds()));
    g.fillPath (head);
    drawLitEdge (g, head, 1.5f, 0.3f, true);
    juce::Path slot;
    // The slot runs through the centre from one side to the other, so half a turn of angles covers
    // all its positions. That is why drawControlPlate scales its random number by pi.
    slot.addLineSegment ({ centre.getPointOnCircumference (8.0f, angle), centre.getPointOnCircumference (8.0f, angle + pi) }, 3.5f);
    g.setColour (palette::recess);
    g.fillPath (slot);
}

void drawControlPlate (juce::Graphics& g, const juce::Typeface::Ptr& bold)
{
    const auto plate = roundedRect (layout::controlPlate, 30.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 30, { 0, 12 }).drawForPath (g, plate);
    g.setGradientFill (juce::ColourGradient::vertical (palette::plateTop, palette::plateBottom, layout::controlPlate));
    g.fillPath (plate);
    drawLitEdge (g, plate, 3.0f, 0.14f, true);
    const auto screws = layout::controlPlate.reduced (30.0f);
    // The fixed seed gives the four screws different slants that stay the same from run to run.
    juce::Random turns (0x51c3);
    for (const auto corner : { screws.getTopLeft(), screws.getTopRight(), screws.getBottomLeft(), screws.getBottomRight() })
        drawScrew (g, corner, turns.nextFloat() * pi);

    const auto labelFont = makeFont (bold, 32.0f, 0.22f);
    for (const auto& [knob, name] : { std::pair { layout::heatKnob, "HEAT" }, { layout::punchKnob, "PUNCH" },
                                      { layout::weightKnob, "WEIGHT" }, { layout::airKnob, "AIR" } })
    {
        // The same radius as in drawKnobStrip, so the hollow shows as an even 8-unit ring around
        // the knob's place.
        const auto radius = juce::jmin (knob.getWidth(), knob.getHeight()) * 0.5f;
        drawRecess (g, circle (knob.getCentre(), radius + 8.0f), 5.0f);
        drawText (g, name, labelFont, { knob.getCentreX(), knob.getBottom() + 42.0f }, juce::Justification::centred,
                  palette::ink.withAlpha (0.85f));
    }

    const auto ignite = layout::igniteKnob;
    const auto wellRadius = juce::jmin (ignite.getWidth(), ignite.getHeight()) * 0.5f + 14.0f;
    drawRecess (g, circle (ignite.getCentre(), wellRadius), 8.0f);
    // A faint ridge 10 units outside the well. It ends at about y = 1020, which leaves room above
    // the label's midline at 1068.
    drawLitEdge (g, circle (ignite.getCentre(), wellRadius + 10.0f), 3.0f, 0.1f, true);
    drawText (g, "IGNITE", makeFont (bold, 40.0f, 0.3f), { ignite.getCentreX(), ignite.getBottom() + 68.0f },
              juce::Justification::centred, palette::glow);
}

juce::Image drawBackground (const juce::Typeface::Ptr& bold)
{
    // The layout's units are this picture's pixels, so no transform is needed, and the panel's
    // sides are whole numbers, so the casts lose nothing.
    juce::Image image (juce::Image::ARGB, (int) layout::panel.getWidth(), (int) layout::panel.getHeight(), true);
    juce::Graphics g (image);
    // Fills the whole picture, so it has to come before everything else.
    drawPanelSurface (g);
    drawHeader (g, bold);
    drawFaderSection (g, bold, layout::inputTrackX, layout::inputMeter, "INPUT", true);
    drawFaderSection (g, bold, layout::outputTrackX, layout::outputMeter, "OUTPUT", false);
    drawControlPlate (g, bold);
    return image;
}

//==============================================================================
// The app's icon for desktops: the Ignite knob, lit most of the way round, on a tile of the panel.

constexpr int iconSize = 256;

juce::Image drawIcon (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto bounds = Rect ((float) size, (float) size);
    const auto tile = roundedRect (bounds.reduced ((float) size * 0.03f), (float) size * 0.18f);
    g.setGradientFill (juce::ColourGradient::vertical (palette::panelTop, palette::panelBottom, tile.getBounds()));
    g.fillPath (tile);
    drawLitEdge (g, tile, (float) size * 0.01f, 0.2f, true);

    const auto centre = bounds.getCentre();
    const auto radius = (float) size * 0.44f;
    constexpr float position = 0.7f;
    // Repeats the layer order of drawKnobStrip: well, glow, body, marks. At position 0.7 the lit
    // amount is 21, so lamps 0 to 21 glow and the pointer stands at 60 degrees.
    drawKnobWell (g, centre, radius, heroKnob);
    drawKnobGlow (g, centre, radius, heroKnob, position);
    drawKnobBody (g, centre, radius, heroKnob);
    drawKnobMarks (g, centre, radius, heroKnob, position);
    return image;
}

} // namespace

// Exits with 0 on success, 1 when a file or folder cannot be read or written, and 2 for wrong
// arguments.
int main (int argc, char* argv[])
{
    // Relative paths are resolved against the working directory, while absolute ones are used as
    // given.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Tested before the folder form because both take two arguments. This mode needs no font, as
    // the icon has no lettering.
    if (argc == 3 && juce::String (argv[1]) == "--icon")
    {
        const auto file = cwd.getChildFile (argv[2]);
        if (! writeTrueColourPng (drawIcon (iconSize), file))
        {
            std::cerr << "zephin-artgen: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        return 0;
    }
    if (argc != 3)
    {
        std::cerr << "usage: zephin-artgen OUTPUT_FOLDER FONT_FOLDER\n"
                     "       zephin-artgen --icon FILE.png\n";
        return 2;
    }
    const auto folder = cwd.getChildFile (argv[1]);
    // A folder that already exists counts as success, so the tool can run again over its earlier
    // output.
    if (! folder.createDirectory())
    {
        std::cerr << "zephin-artgen: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    const auto fontFolder = cwd.getChildFile (argv[2]);
    // The lettering appears in the background alone, yet the font is checked before the first
    // picture is drawn, so a missing font stops the run with no pictures written.
    const auto bold = loadTypeface (fontFolder.getChildFile ("JetBrainsMono-Bold.ttf"));
    if (bold == nullptr)
    {
        std::cerr << "zephin-artgen: cannot read JetBrainsMono-Bold.ttf in " << fontFolder.getFullPathName() << "\n";
        return 1;
    }

    using Pictures = std::vector<std::pair<const char*, std::function<juce::Image()>>>;
    // Each entry holds a function, not a finished image, so the large strips are drawn one at a
    // time as the loop below reaches them. The numbers are frame sizes in pixels. The Punch frame,
    // 153 x 156 for a square place, holds a slightly narrow knob that turns round again when
    // stretched.
    const Pictures filmstrips {
        { "Weight_Knob_128.png", [] { return drawKnobStrip (190, 192, layout::weightKnob, satelliteKnob); } },
        { "Air_Knib_128.png", [] { return drawKnobStrip (188, 188, layout::airKnob, satelliteKnob); } },
        { "Heat_Knob_128.png", [] { return drawKnobStrip (155, 156, layout::heatKnob, satelliteKnob); } },
        { "Punch_Knob_128.png", [] { return drawKnobStrip (153, 156, layout::punchKnob, satelliteKnob); } },
        { "Ignite_Knob_128.png", [] { return drawKnobStrip (392, 398, layout::igniteKnob, heroKnob); } },
        { "Input_Fader_128.png", [] { return drawFaderStrip (225, 986, layout::inputFader, layout::inputTrackX, layout::inputMeter); } },
        { "Fader_Output_128.png", [] { return drawFaderStrip (234, 972, layout::outputFader, layout::outputTrackX, layout::outputMeter); } },
    };
    const Pictures stills {
        { "BackgroundFinal.png", [&] { return drawBackground (bold); } },
        { "bar-new.png", drawMeterBar },
        { "Back.png", [] { return drawButton (84, false, [] (juce::Graphics& g) { strokeIcon (g, undoIcon()); }); } },
        { "Delete.png", [] { return drawButton (84, false, [] (juce::Graphics& g) { strokeIcon (g, deleteIcon()); }); } },
        { "Load.png", [] { return drawButton (84, false, [] (juce::Graphics& g) { strokeIcon (g, loadIcon()); }); } },
        { "Save.png", [] { return drawButton (84, false, [] (juce::Graphics& g) { strokeIcon (g, saveIcon()); }); } },
        { "bypass.png", [] { return drawButton (43, true, drawPowerIcon); } },
    };

    using Writer = std::function<bool (const juce::Image&, const juce::File&)>;
    // Fixes the frame count so that the strip writer fits the same two-argument form as the writer
    // for stills, and one loop can serve both lists.
    const Writer writeStrip = [] (const juce::Image& image, const juce::File& file) { return writeIndexedPng (image, file, numFrames); };
    for (const auto& [pictures, write] : { std::pair<const Pictures*, Writer> { &filmstrips, writeStrip }, { &stills, writeTrueColourPng } })
    {
        for (const auto& [name, draw] : *pictures)
        {
            const auto file = folder.getChildFile (name);
            // The first failure ends the run, and files written before it stay in the folder.
            if (! write (draw(), file))
            {
                std::cerr << "zephin-artgen: cannot write " << file.getFullPathName() << "\n";
                return 1;
            }
        }
    }
    return 0;
}
