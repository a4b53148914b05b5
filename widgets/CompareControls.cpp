/*
 * Draws two buttons that look set into the panel: a switch between A and B with one half lit, and
 * a toggle with a lamp and a label. Both build on PanelButton, which keeps popup-menu clicks from
 * JUCE's button handling and passes them to onMenuRequest. Each paints the shared slot first and
 * its own parts over it, sized mostly from the component's height so that they follow the editor's
 * size. The switch lights what showActive last told it, while the toggle reads the button's own
 * toggle state.
 */
#include "widgets/CompareControls.h"

#include "widgets/ControlSlider.h"
#include "widgets/Fonts.h"

namespace ostrane::gui::widgets
{
namespace
{
const juce::Colour slotTop { 0xff121212 };
const juce::Colour slotBottom { 0xff1b1a19 };
const juce::Colour slotEdge { 0x1affffff };
const juce::Colour slotShadow { 0x8c000000 };
const juce::Colour keyTop { 0xff2d2a27 };
const juce::Colour keyBottom { 0xff1f1d1b };
const juce::Colour lightText { 0xffe9dcc6 };
const juce::Colour unlitLamp { 0xff3a3532 };

// The recessed slot both controls sit in, as the preset strip and the buttons are set into the
// panel: darker at the top, a shadow under its upper edge, a faint rim.
void drawSlot (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted)
{
    // Three tenths of the height, but at most 6: a slot 15 high gets 4.5, and from 20 up it stays
    // 6.
    const auto corner = juce::jmin (6.0f, area.getHeight() * 0.3f);
    g.setGradientFill (juce::ColourGradient::vertical (slotTop, area.getY(), slotBottom, area.getBottom()));
    g.fillRoundedRectangle (area, corner);
    g.setColour (slotShadow);
    // Shortened by the corner at both ends, so that the shadow does not stick out of the rounded
    // outline.
    g.drawLine (area.getX() + corner, area.getY() + 1.0f, area.getRight() - corner, area.getY() + 1.0f, 1.0f);
    g.setColour (highlighted ? slotEdge.withMultipliedAlpha (2.0f) : slotEdge);
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

// A soft glow of the accent around a lit part, as the Ignite ring's lamps have.
void drawGlow (juce::Graphics& g, juce::Point<float> centre, float radius, float alpha)
{
    // A radial gradient that reaches zero alpha at the ellipse's edge, so the glow has no visible
    // rim.
    g.setGradientFill (juce::ColourGradient (ControlSlider::accent.withAlpha (alpha), centre, ControlSlider::accent.withAlpha (0.0f),
                                             centre.translated (radius, 0.0f), true));
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

juce::Font capitals (float height, float spacing)
{
    // The kerning is a share of the font's height, so the spacing grows with the letters.
    return juce::Font (EmbeddedTypefaces::get().bold).withHeight (height).withExtraKerningFactor (spacing);
}
} // namespace

PanelButton::PanelButton (const juce::String& name)
    : Button (name)
{
    // The title is what accessibility tools read out, and the first thing nameControls looks at
    // for a button of this kind.
    setTitle (name);
    setWantsKeyboardFocus (false);
}

void PanelButton::mouseDown (const juce::MouseEvent& e)
{
    // A press held back here never puts the button down, so asking for the menu cannot also click
    // it. With no callback set, such a press does nothing.
    if (! e.mods.isPopupMenu())
        return Button::mouseDown (e);
    if (onMenuRequest != nullptr)
        onMenuRequest();
}

void PanelButton::mouseUp (const juce::MouseEvent& e)
{
    // Held back like the press, so that the base class sees presses and releases in pairs.
    if (! e.mods.isPopupMenu())
        Button::mouseUp (e);
}

AbSwitch::AbSwitch()
    : PanelButton ("A/B")
{
}

void AbSwitch::showActive (bool bIsActive)
{
    // May be called as often as one likes, since an unchanged state costs no repaint.
    if (bIsActive == bActive)
        return;
    bActive = bIsActive;
    repaint();
}

void AbSwitch::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat();
    drawSlot (g, area, highlighted);

    // The lit letter sits on a raised key over its half of the slot.
    const auto inner = area.reduced (2.5f);
    // In a component 65 wide, the inner area is 60 and each letter gets 30.
    const auto half = inner.getWidth() * 0.5f;
    const juce::Rectangle<float> halves[] { inner.withWidth (half), inner.withTrimmedLeft (half) };
    const auto& lit = halves[bActive ? 1 : 0];
    const auto corner = juce::jmin (4.0f, lit.getHeight() * 0.25f);
    g.setGradientFill (juce::ColourGradient::vertical (keyTop, lit.getY(), keyBottom, lit.getBottom()));
    g.fillRoundedRectangle (lit, corner);
    // The light along the key's upper edge fades while the button is down, which makes the key
    // look pressed in.
    g.setColour (juce::Colours::white.withAlpha (down ? 0.03f : 0.08f));
    g.drawLine (lit.getX() + corner, lit.getY() + 0.5f, lit.getRight() - corner, lit.getY() + 0.5f, 1.0f);

    g.setFont (capitals (juce::jmax (9.0f, area.getHeight() * 0.48f), 0.05f));
    for (int i = 0; i < 2; ++i)
    {
        // Inactive lights A (i is 0) and active lights B (i is 1), the same half that got the key
        // above.
        const auto isLit = (i == 1) == bActive;
        // Painted before the letter, which would otherwise lie under the haze.
        if (isLit)
            drawGlow (g, halves[i].getCentre(), halves[i].getHeight() * 0.55f, 0.22f);
        g.setColour (isLit ? ControlSlider::accent : lightText.withAlpha (0.38f));
        g.drawText (i == 0 ? "A" : "B", halves[i], juce::Justification::centred, false);
    }
}

SettingToggle::SettingToggle (const juce::String& label)
    : PanelButton (label)
{
}

void SettingToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat();
    drawSlot (g, area, highlighted);

    const auto on = getToggleState();
    const auto lampSize = juce::jmax (4.0f, area.getHeight() * 0.2f);
    // The lamp is centred in a square as wide as the slot is high, and the label begins after it.
    // At height 20 the lamp is 4 wide around x 10, and the text runs from x 20 to 6 short of the
    // right edge.
    const auto lampCentre = juce::Point<float> (area.getX() + area.getHeight() * 0.5f, area.getCentreY());
    if (on)
        drawGlow (g, lampCentre, lampSize * 1.6f, 0.45f);
    g.setColour (on ? ControlSlider::accent : unlitLamp);
    g.fillEllipse (juce::Rectangle<float> (lampSize, lampSize).withCentre (lampCentre));

    const auto label = area.withTrimmedLeft (area.getHeight()).withTrimmedRight (area.getHeight() * 0.3f);
    g.setFont (capitals (juce::jmax (7.0f, area.getHeight() * 0.3f), 0.12f));
    // Being pressed dims the text only while the toggle is on; off, it stays at half strength.
    g.setColour (lightText.withAlpha (on ? (down ? 0.8f : 0.95f) : 0.5f));
    // Kept to one line: a long label is squeezed to as little as 80 % of its width before it is
    // cut short.
    g.drawFittedText (getButtonText().toUpperCase(), label.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
}
} // namespace ostrane::gui::widgets
