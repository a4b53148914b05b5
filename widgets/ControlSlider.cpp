/*
 * Turns pointer, wheel, key and typed input into changes of a slider's value. Wheel notches and
 * arrow keys go through stepBy, which shares setValueAsGesture with Home, End, Delete and typed
 * values, while drags reach juce::Slider with an adjusted pointer position. A hidden text field
 * lies over the control and takes the keyboard while a value is typed. Steps and unit are read
 * from description at each event, so the owner can fill it in after construction; until then its
 * steps are 0 and stepBy does nothing.
 */
#include "widgets/ControlSlider.h"

#include "plugin/NumberText.h"
#include "widgets/Fonts.h"

#include <cmath>

namespace ostrane::gui::widgets
{
namespace
{
constexpr float fineDragFactor = 0.1f;

// A smooth wheel (a touchpad, a free-spinning wheel) moves one step per this much travel,
// about what one click of a notched wheel reports.
constexpr float smoothWheelNotch = 0.2f;

const juce::Colour entryBackground { 0xf0121212 };
const juce::Colour entryText { 0xffe9dcc6 };
const juce::Colour entryRejected { 0xffe4472f };
} // namespace

const juce::Colour ControlSlider::accent { 0xffff8a3d };

// The unit is cut off the end whatever its case, with the blanks before it: " -3.5 DB " with the
// unit "dB" is read as "-3.5".
std::optional<double> parseTypedValue (const juce::String& text, const juce::String& unit)
{
    auto number = text.trim();
    if (unit.isNotEmpty() && number.endsWithIgnoreCase (unit))
        number = number.dropLastCharacters (unit.length()).trimEnd();

    // A number and nothing else, finite.
    const auto value = readNumberText (number);
    if (! value || ! std::isfinite (*value))
        return std::nullopt;
    return value;
}

ControlSlider::ControlSlider (FocusShape shape)
    : focusShape (shape)
{
    setWantsKeyboardFocus (true);

    valueEntry.setJustification (juce::Justification::centred);
    valueEntry.setFont (controlTextFont());
    valueEntry.setSelectAllWhenFocused (true);
    valueEntry.setColour (juce::TextEditor::backgroundColourId, entryBackground);
    valueEntry.setColour (juce::TextEditor::textColourId, entryText);
    valueEntry.setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.4f));
    valueEntry.setColour (juce::TextEditor::outlineColourId, accent);
    valueEntry.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    valueEntry.setColour (juce::CaretComponent::caretColourId, entryText);
    valueEntry.onReturnKey = [this] { applyTypedValue(); };
    valueEntry.onEscapeKey = [this] { closeValueEntry(); };
    // Only hides the field, dropping the typed text. Taking the focus back, as closeValueEntry
    // does, would steal it from whatever the user just moved to.
    valueEntry.onFocusLost = [this] { valueEntry.setVisible (false); };
    // Takes back the red of a rejected entry as soon as the text is edited.
    valueEntry.onTextChange = [this]
    {
        valueEntry.setColour (juce::TextEditor::focusedOutlineColourId, accent);
        valueEntry.applyColourToAllText (entryText);
    };
    addChildComponent (valueEntry);
}

ControlSlider::~ControlSlider() = default;

juce::String ControlSlider::readoutText()
{
    auto text = description.name + " " + getTextFromValue (getValue());
    if (description.unit.isNotEmpty())
        text << " " << description.unit;
    return text;
}

void ControlSlider::showValueEntry()
{
    valueEntry.setText (getTextFromValue (getValue()), juce::dontSendNotification);
    // The text was set without a notification, so the colours are reset by hand; red from an
    // earlier rejected entry would otherwise stay.
    valueEntry.onTextChange();
    // Shown before it asks for the focus, since JUCE gives the keyboard only to a component that
    // is showing.
    valueEntry.setVisible (true);
    valueEntry.grabKeyboardFocus();
    valueEntry.selectAll();
}

bool ControlSlider::isValueEntryShowing() const { return valueEntry.isVisible(); }

void ControlSlider::applyTypedValue()
{
    if (const auto typed = parseTypedValue (valueEntry.getText(), description.unit))
    {
        setValueAsGesture (*typed);
        closeValueEntry();
        return;
    }
    // Left open, in red, for the user to mend or cancel; the value stays as it was.
    valueEntry.setColour (juce::TextEditor::focusedOutlineColourId, entryRejected);
    valueEntry.applyColourToAllText (entryRejected);
}

void ControlSlider::closeValueEntry()
{
    valueEntry.setVisible (false);
    grabKeyboardFocus();
}

void ControlSlider::setValueAsGesture (double newValue)
{
    // Clamped and snapped to the parameter's steps by the slider's range.
    ScopedDragNotification gesture (*this);
    // Sent synchronously, so that listeners hear the change before the gesture's destructor
    // reports the end of the drag.
    setValue (newValue, juce::sendNotificationSync);
}

void ControlSlider::stepBy (double amount)
{
    // A smooth wheel often yields no whole notch; that must not send an empty gesture.
    if (amount != 0.0)
        setValueAsGesture (getValue() + amount);
}

void ControlSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        // The menu answers later, when the control may already be deleted, hence the SafePointer.
        menu.addItem ("Type a value...", [control = SafePointer<ControlSlider> (this)]
                      {
                          if (control != nullptr)
                              control->showValueEntry();
                      });
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
        return;
    }

    dragPosition = lastPointer = e.position;
    Slider::mouseDown (e);
}

void ControlSlider::mouseDrag (const juce::MouseEvent& e)
{
    // The slider measures a drag from where it started, so a slower drag is a pointer that
    // seems to move less; pressing or releasing Shift mid-drag then makes no jump.
    dragPosition += (e.position - lastPointer) * (e.mods.isShiftDown() ? fineDragFactor : 1.0f);
    // Follows the real pointer, so each event adds just its own movement: 50 pixels with Shift
    // move dragPosition by 5, and 10 more without it bring that to 15.
    lastPointer = e.position;
    Slider::mouseDrag (e.withNewPosition (dragPosition));
}

void ControlSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || e.mods.isAnyMouseButtonDown())
        return;

    // The axis with the larger movement counts; sideways travel is negated.
    auto travel = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    if (wheel.isReversed)
        travel = -travel;

    int notches = 0;
    if (wheel.isSmooth)
    {
        smoothWheelTravel += travel;
        // The cast rounds towards zero in both directions and the remainder is carried over: three
        // events of 0.15 give 0, 1 and 1 notches, leaving 0.05.
        notches = (int) (smoothWheelTravel / smoothWheelNotch);
        smoothWheelTravel -= (float) notches * smoothWheelNotch;
    }
    else
    {
        // Just the direction counts here: one event is one step, however large its delta.
        notches = travel > 0.0f ? 1 : (travel < 0.0f ? -1 : 0);
    }

    stepBy (notches * (e.mods.isShiftDown() ? description.fineStep : description.step));
}

bool ControlSlider::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    if (mods.isCommandDown() || mods.isAltDown() || mods.isCtrlDown())
        return false;

    const auto step = mods.isShiftDown() ? description.fineStep : description.step;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        stepBy (step);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        stepBy (-step);
    else if (mods.isShiftDown())
        return false;
    else if (code == juce::KeyPress::homeKey)
        setValueAsGesture (getMinimum());
    else if (code == juce::KeyPress::endKey)
        setValueAsGesture (getMaximum());
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        setValueAsGesture (isDoubleClickReturnEnabled() ? getDoubleClickReturnValue() : getValue());
    else if (code == juce::KeyPress::returnKey)
        showValueEntry();
    else
        return false;
    // Also reached when the value could not move, as with an arrow key at the end of the range, so
    // the key is not passed on to a parent.
    return true;
}

void ControlSlider::focusGained (FocusChangeType) { repaint(); }

void ControlSlider::focusLost (FocusChangeType) { repaint(); }

void ControlSlider::resized()
{
    Slider::resized();
    const auto width = juce::jmin (getWidth(), 96);
    valueEntry.setBounds (getLocalBounds().withSizeKeepingCentre (width, juce::jmin (getHeight(), 22)));
}

void ControlSlider::paintFocusRing (juce::Graphics& g)
{
    // True counts child components too, so the ring stays while the text field has the keyboard.
    if (! hasKeyboardFocus (true))
        return;

    // The line reaches 0.75 to either side of its path, so this inset keeps it from being clipped
    // at the bounds.
    const auto ring = getLocalBounds().toFloat().reduced (1.5f);
    g.setColour (accent.withAlpha (0.9f));
    if (focusShape == FocusShape::round)
        g.drawEllipse (ring, 1.5f);
    else
        g.drawRoundedRectangle (ring, 6.0f, 1.5f);
}
} // namespace ostrane::gui::widgets
