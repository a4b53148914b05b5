#pragma once

#include "widgets/ControlSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ostrane::gui::widgets
{
// A small label over the editor naming a control and its value: shown while the control is
// dragged, when the pointer has rested on it for a moment, and for a moment after a key or the
// wheel has moved it; gone when the drag ends or the pointer leaves.
class ValueReadout : public juce::Component, private juce::Slider::Listener, private juce::Timer
{
public:
    ValueReadout();
    ~ValueReadout() override;

    // The control must be a sibling of the read-out and outlive it.
    void watch (ControlSlider& control);

    void paint (juce::Graphics& g) override;

    // Shows the label for a control until the pointer or a drag hides it.
    void show (ControlSlider& control);

    ControlSlider* getShownControl() const noexcept { return shown; }
    const juce::String& getText() const noexcept { return text; }

    static constexpr int restingDelayMs = 400;
    static constexpr int afterStepMs = 1200;

private:
    // Pointer events of the watched controls.
    struct PointerWatch : juce::MouseListener
    {
        explicit PointerWatch (ValueReadout& r) : readout (r) {}
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        ValueReadout& readout;
    };

    ControlSlider* controlFor (const juce::MouseEvent& e) const;
    void hide();
    void sliderValueChanged (juce::Slider* slider) override;
    void timerCallback() override;

    enum class Waiting
    {
        nothing,
        pointerResting,
        stepShown
    };

    std::vector<ControlSlider*> controls;
    PointerWatch pointerWatch { *this };
    ControlSlider* hovered = nullptr;
    ControlSlider* shown = nullptr;
    Waiting waiting = Waiting::nothing;
    juce::String text;
};
} // namespace ostrane::gui::widgets
