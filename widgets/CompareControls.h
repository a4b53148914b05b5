#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ostrane::gui::widgets
{
// A button set into the panel, named for screen readers, that leaves the keyboard where it is.
// A right click is no click: it asks the owner for its menu, as a right click on the background
// does.
class PanelButton : public juce::Button
{
public:
    explicit PanelButton (const juce::String& name);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::function<void()> onMenuRequest;
};

// The A/B switch: two letters in a recessed slot of the panel, the active one lit in the art's
// accent. A click asks for the other set; the owner sets the letter shown from the sets.
class AbSwitch : public PanelButton
{
public:
    AbSwitch();

    void showActive (bool bIsActive);
    bool showsB() const noexcept { return bActive; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    bool bActive = false;
};

// A setting of the instance that is on or off, named in small capitals beside a lamp that is lit
// while it is on. The owner sets the state shown (setToggleState) from the setting; a click asks
// for the other state.
class SettingToggle : public PanelButton
{
public:
    explicit SettingToggle (const juce::String& label);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
} // namespace ostrane::gui::widgets
