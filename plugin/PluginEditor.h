#pragma once

#include "presets/MenuBox.h"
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
// the full-resolution art.
class PluginEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit PluginEditor (PluginProcessor& owner);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    // The editor's size in percent of its design size; kept in the instance's settings.
    static constexpr int sizesPercent[] { 75, 100, 125, 150, 175, 200 };
    int getSizePercent() const noexcept { return sizePercent; }
    void setSizePercent (int percent);
    // The background's context menu: the sizes, and the oversampling while playing and offline.
    juce::PopupMenu createBackgroundMenu();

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
    std::vector<juce::Image> buttonImages;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    lumbrel::gui::MenuBox menuBox;
    ostrane::gui::widgets::ValueReadout readout;
    juce::Label oversamplingLabel;
    int sizePercent = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
