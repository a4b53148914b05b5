// zephin-screenshot: paints the real editor, as a host shows it, into a PNG file: the
// "MIX FINISHER" preset chosen and music playing, so the meters move. Optionally at another of
// the editor's sizes, and with the Heat knob's value read-out showing; or, with --fresh, the editor
// of a new instance as a host first opens it (no preset chosen, no audio yet), which other
// builds' editors are compared with.
// Usage: zephin-screenshot [--size PERCENT] [--readout] [--fresh] OUTPUT.png
#include "plugin/ParameterIds.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetLibrary.h"

#include <algorithm>
#include <iostream>
#include <iterator>

int main (int argc, char* argv[])
{
    const juce::StringArray args (argv + 1, argc - 1);
    auto size = 100;
    auto readout = false;
    auto fresh = false;
    juce::String output;
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--size" && i + 1 < args.size())
            size = args[++i].getIntValue();
        else if (args[i] == "--readout")
            readout = true;
        else if (args[i] == "--fresh")
            fresh = true;
        else if (output.isEmpty() && ! args[i].startsWith ("-"))
            output = args[i];
        else
            output = {};
    }
    const auto& sizes = PluginEditor::sizesPercent;
    if (output.isEmpty() || std::find (std::begin (sizes), std::end (sizes), size) == std::end (sizes))
    {
        std::cerr << "usage: zephin-screenshot [--size 75|100|125|150|175|200] [--readout] [--fresh] OUTPUT.png\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (output);

    PluginProcessor processor;
    if (! fresh)
    {
        const juce::String presetName ("MIX FINISHER");
        PresetLibrary (processor.treeState, processor.variableTree).applyFactoryPreset (presetName);
        processor.variableTree.setProperty ("currentPreset", presetName, nullptr);
        processor.treeState.getParameter ("inputID")->setValueNotifyingHost (0.64f);

        // A moment of a loud chord, for the meters.
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        for (int n = 0; n < 40; ++n)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                {
                    const auto t = (float) (n * 512 + i) / 48000.0f;
                    block.setSample (c, i, 0.22f * (std::sin (6.2832f * 110.0f * t) + std::sin (6.2832f * 164.8f * t + (float) c)));
                }
            processor.processBlock (block, midi);
        }
    }

    std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (processor.createEditor()));
    dynamic_cast<juce::Timer&> (*editor).timerCallback();
    editor->setSizePercent (size);
    if (readout)
    {
        auto& layer = editor->getControlLayer();
        auto* heat = dynamic_cast<ostrane::gui::widgets::ControlSlider*> (layer.findChildWithID (clipDrive1ID));
        for (auto* child : layer.getChildren())
            if (auto* label = dynamic_cast<ostrane::gui::widgets::ValueReadout*> (child); label != nullptr && heat != nullptr)
                label->show (*heat);
    }
    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (picture, stream))
    {
        std::cerr << "zephin-screenshot: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
