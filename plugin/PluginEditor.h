#pragma once

#include "presets/MenuBox.h"
#include "widgets/FilmstripSliders.h"
#include "widgets/ImageSet.h"
#include "widgets/LevelMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class PluginProcessor;

// The plug-in window: one fixed picture with five knobs, two faders with meters, the undo,
// preset and bypass buttons and the preset menu placed on it.
class PluginEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit PluginEditor (PluginProcessor& owner);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void timerCallback() override;
    void initMainSliders();
    void initButtons();
    void initIOSliders();
    template <typename FilmstripWidget>
    void initSlider (FilmstripWidget& slider, int filmstripIndex, const char* parameterId, std::unique_ptr<SliderAttachment>& attachment);

    // Declaration order is construction order: attachments go before the widgets they bind.
    PluginProcessor& audioProcessor;
    ostrane::gui::widgets::ImageSet images;
    std::array<ostrane::gui::widgets::BaseKnob, 5> mainSliders;
    std::array<ostrane::gui::widgets::Fader, 2> ioSliders;
    std::array<std::unique_ptr<SliderAttachment>, 5> mainAttachments;
    std::array<std::unique_ptr<SliderAttachment>, 2> ioAttachments;
    std::array<ostrane::gui::widgets::LevelMeter, 2> meters;
    std::array<juce::ImageButton, 5> buttons;
    std::vector<juce::Image> buttonImages;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    lumbrel::gui::MenuBox menuBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
