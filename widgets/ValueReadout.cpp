/*
 * Shows one label for whichever watched control is in use, and decides when it comes and goes.
 * `watch` hooks each control up twice, to value changes and to pointer events, and both paths lead
 * to `show` and `hide`, which set and clear `shown`. A single timer serves the resting delay and
 * the display after a step; `waiting` tells which is running, and starting one replaces the other.
 */
#include "widgets/ValueReadout.h"

#include "widgets/Fonts.h"

#include <utility>

namespace ostrane::gui::widgets
{
namespace
{
constexpr int labelHeight = 22;
constexpr int gapToControl = 4;
constexpr float padding = 8.0f;
const juce::Colour labelBackground { 0xe6121212 };
const juce::Colour labelText { 0xffe9dcc6 };
} // namespace

ValueReadout::ValueReadout()
{
    // The label can lie over a neighbouring control; taking the pointer there would send that
    // control a false exit.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

ValueReadout::~ValueReadout()
{
    // The controls outlive the read-out, so they must not keep pointers to it.
    for (auto* control : controls)
    {
        control->removeListener (this);
        control->removeMouseListener (&pointerWatch);
    }
}

void ValueReadout::watch (ControlSlider& control)
{
    controls.push_back (&control);
    control.addListener (this);
    control.addMouseListener (&pointerWatch, false);
}

ControlSlider* ValueReadout::controlFor (const juce::MouseEvent& e) const
{
    for (auto* control : controls)
        if (e.eventComponent == control)
            return control;
    return nullptr;
}

void ValueReadout::PointerWatch::mouseEnter (const juce::MouseEvent& e)
{
    if (auto* control = readout.controlFor (e))
    {
        readout.hovered = control;
        // A label already up for this control needs no wait.
        if (readout.shown != control)
        {
            readout.waiting = Waiting::pointerResting;
            readout.startTimer (restingDelayMs);
        }
    }
}

void ValueReadout::PointerWatch::mouseExit (const juce::MouseEvent& e)
{
    if (auto* control = readout.controlFor (e); control != nullptr && control == readout.hovered)
    {
        // Clearing this also voids a resting wait still running. A drag may leave the control's
        // bounds without losing the label; `mouseUp` hides it then.
        readout.hovered = nullptr;
        if (readout.shown == control && ! control->isMouseButtonDown())
            readout.hide();
    }
}

void ValueReadout::PointerWatch::mouseDown (const juce::MouseEvent& e)
{
    if (auto* control = readout.controlFor (e); control != nullptr && ! e.mods.isPopupMenu())
        readout.show (*control);
}

void ValueReadout::PointerWatch::mouseUp (const juce::MouseEvent& e)
{
    if (readout.controlFor (e) != nullptr)
        readout.hide();
}

void ValueReadout::sliderValueChanged (juce::Slider* slider)
{
    auto* control = dynamic_cast<ControlSlider*> (slider);
    if (control == nullptr)
        return;

    // A change with no focus, hover or label on the control, such as one set from code, shows
    // nothing.
    if (control == shown)
    {
        show (*control);
    }
    else if (! control->isMouseButtonDown() && (control->hasKeyboardFocus (true) || control == hovered))
    {
        // A key or the wheel moved it: show where it went for a moment.
        show (*control);
        waiting = Waiting::stepShown;
        startTimer (afterStepMs);
    }
}

void ValueReadout::timerCallback()
{
    // A juce::Timer repeats until stopped; each wait fires once.
    stopTimer();
    const auto finished = std::exchange (waiting, Waiting::nothing);
    if (finished == Waiting::pointerResting && hovered != nullptr)
        show (*hovered);
    else if (finished == Waiting::stepShown && shown != nullptr && shown != hovered && ! shown->isMouseButtonDown())
        hide();
}

void ValueReadout::show (ControlSlider& control)
{
    shown = &control;
    text = control.readoutText();

    const auto width = juce::roundToInt (controlTextFont().getStringWidthFloat (text) + 2.0f * padding);
    const auto target = control.getBounds();
    // With the control's top at 20, y is 20 - 22 - 4 = -6, so the label goes below instead.
    auto y = target.getY() - labelHeight - gapToControl;
    if (y < 0)
        y = target.getBottom() + gapToControl;
    auto x = target.getCentreX() - width / 2;
    if (auto* parent = getParentComponent())
        x = juce::jlimit (0, juce::jmax (0, parent->getWidth() - width), x);

    setBounds (x, y, width, labelHeight);
    setVisible (true);
    toFront (false);
    repaint();
}

void ValueReadout::hide()
{
    shown = nullptr;
    setVisible (false);
}

void ValueReadout::paint (juce::Graphics& g)
{
    // Half a pixel in, the one-pixel outline stays within the bounds.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (labelBackground);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (ControlSlider::accent.withAlpha (0.6f));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
    g.setColour (labelText);
    g.setFont (controlTextFont());
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}
} // namespace ostrane::gui::widgets
