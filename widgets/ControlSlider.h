#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace ostrane::gui::widgets
{
// What the editor tells a control about the parameter behind it: the name and unit its
// read-out shows, and the amounts a wheel notch or an arrow key moves it by.
struct ControlDescription
{
    juce::String name;
    juce::String unit;
    double step = 0.0;
    double fineStep = 0.0;
};

// The value typed for a control, or nothing when the text is not a number: an optional sign,
// a decimal number (exponent allowed) and, optionally, the control's unit after it.
std::optional<double> parseTypedValue (const juce::String& text, const juce::String& unit);

// A slider as a mixing engineer handles it: Shift makes drags and the wheel a tenth as fast,
// the wheel moves in countable steps, a click gives it the keyboard (arrows, Shift-arrows,
// Home/End, Delete or Backspace for the default, Enter to type a value), Ctrl/Cmd-click returns
// it to its default, and a right click offers "Type a value...". Every change these ways is one
// gesture, as a drag is. Painting is the subclass's; the focus ring is drawn over it.
class ControlSlider : public juce::Slider
{
public:
    enum class FocusShape
    {
        round,
        tall
    };

    explicit ControlSlider (FocusShape focusShape);
    ~ControlSlider() override;

    // The name and value as the read-out shows them, the value in the bound parameter's text.
    juce::String readoutText();

    // Opens the text field over the control, holding the current value selected.
    void showValueEntry();
    bool isValueEntryShowing() const;
    juce::TextEditor& getValueEntry() noexcept { return valueEntry; }

    // Moves the value by an amount, as one gesture.
    void stepBy (double amount);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;

    ControlDescription description;

    // The accent of the art, for the focus ring and the read-out's edge.
    static const juce::Colour accent;

protected:
    void paintFocusRing (juce::Graphics& g);

private:
    void setValueAsGesture (double newValue);
    void applyTypedValue();
    void closeValueEntry();

    const FocusShape focusShape;
    juce::TextEditor valueEntry;

    // Where the slider believes the pointer is: real moves, scaled down while Shift is held.
    juce::Point<float> dragPosition;
    juce::Point<float> lastPointer;
    float smoothWheelTravel = 0.0f;
};
} // namespace ostrane::gui::widgets
