#pragma once

#include "plugin/AbComparison.h"
#include "plugin/LinkedTrims.h"
#include "presets/MenuBox.h"
#include "widgets/CompareControls.h"
#include "widgets/FilmstripSliders.h"
#include "widgets/ImageSet.h"
#include "widgets/LevelMeter.h"
#include "widgets/ValueReadout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class PluginProcessor;

// The plug-in window: one picture with five knobs, two faders with meters, the undo, preset and
// bypass buttons and the preset menu placed on it, at one of a few sizes the user picks from the
// background's context menu, where the oversampling choices are too. Every size is drawn from
// the full-resolution art. Ctrl+Z (Cmd+Z) undoes as the undo button does; Ctrl+Shift+Z and
// Ctrl+Y (Cmd+Shift+Z) redo.
class PluginEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit PluginEditor (PluginProcessor& owner);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void parentHierarchyChanged() override;

    // The editor's size in percent of its design size; kept in the instance's settings.
    static constexpr int sizesPercent[] { 75, 100, 125, 150, 175, 200 };
    int getSizePercent() const noexcept { return sizePercent; }
    void setSizePercent (int percent);
    // The background's context menu: undo and redo with the step's name, the A/B copies, the
    // instance's switches, the sizes, and the oversampling while playing and offline.
    juce::PopupMenu createBackgroundMenu();

    // One step back or forward through the instance's undo history; the preset name follows.
    void undo();
    void redo();

    AbComparison& getComparison() noexcept { return comparison; }
    lumbrel::gui::MenuBox& getMenuBox() noexcept { return menuBox; }
    const ostrane::gui::widgets::AbSwitch& getAbSwitch() const noexcept { return abSwitch; }
    const ostrane::gui::widgets::SettingToggle& getMatchToggle() const noexcept { return matchToggle; }

    // Names the playing oversampling factor while it is not the default, so that nobody forgets
    // an instance at 1x; hidden at 4x.
    const juce::Label& getOversamplingLabel() const noexcept { return oversamplingLabel; }

    // The layer that holds every control, scaled as a whole to the chosen size.
    juce::Component& getControlLayer() noexcept { return controlLayer; }

    // A control's parameter, its unit, and how far one wheel notch or arrow key moves it (with
    // Shift, a tenth of that).
    struct ControlSetting
    {
        const char* parameterId;
        const char* unit;
        double step;
        double fineStep;
    };

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void timerCallback() override;
    void initMainSliders();
    void initButtons();
    void initIOSliders();
    int storedSizePercent() const;
    void applySize (int percent);
    void showOversampling();
    // The A/B letter and the switches' lamps as the settings have them.
    void showComparison();
    // A user's switch of an on/off setting, as the lamp and the menu make it; the name is the
    // menu item's and the undo step's.
    static const juce::String& settingName (const juce::Identifier& flag);
    void setSetting (const juce::Identifier& flag, bool on);
    void showBackgroundMenu();
    void switchSets();
    void copySets (AbComparison::Set from, AbComparison::Set to);
    void stepThroughHistory (bool forward);
    // A user's gesture has begun or ended: its changes become one undo step of that name.
    void gestureStarted (const juce::String& stepName);
    void gestureEnded (const juce::String& stepName);
    bool historyKey (const juce::KeyPress& key);
    template <typename FilmstripWidget>
    void initSlider (FilmstripWidget& slider, int filmstripIndex, const ControlSetting& setting,
                     std::unique_ptr<SliderAttachment>& attachment);

    // Declaration order is construction order: attachments go before the widgets they bind.
    PluginProcessor& audioProcessor;
    ostrane::gui::widgets::ImageSet images;
    juce::Component controlLayer;
    std::array<ostrane::gui::widgets::BaseKnob, 5> mainSliders;
    std::array<ostrane::gui::widgets::Fader, 2> ioSliders;
    std::array<std::unique_ptr<SliderAttachment>, 5> mainAttachments;
    std::array<std::unique_ptr<SliderAttachment>, 2> ioAttachments;
    std::array<ostrane::gui::widgets::LevelMeter, 2> meters;
    std::array<juce::ImageButton, 5> buttons;
    bool bypassPressed = false; // the user is pressing Bypass, as opposed to a change shown
    std::vector<juce::Image> buttonImages;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    lumbrel::gui::MenuBox menuBox;
    ostrane::gui::widgets::ValueReadout readout;
    juce::Label oversamplingLabel;
    AbComparison comparison;
    LinkedTrims linkedTrims;
    ostrane::gui::widgets::AbSwitch abSwitch;
    ostrane::gui::widgets::SettingToggle matchToggle;
    int sizePercent = 0;

    // The window's keys that no control took, while no control has the keyboard.
    struct WindowKeys : juce::KeyListener
    {
        explicit WindowKeys (PluginEditor& e) : editor (e) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return editor.historyKey (key); }
        PluginEditor& editor;
    };
    WindowKeys windowKeys { *this };
    juce::Component::SafePointer<juce::Component> keyWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
