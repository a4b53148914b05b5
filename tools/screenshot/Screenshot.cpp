// zephin-screenshot: paints the real editor, as a host would show it at its fixed size, into a
// PNG file: the "MIX FINISHER" preset chosen and music playing, so the meters move.
// Usage: zephin-screenshot OUTPUT.png
#include "plugin/PluginProcessor.h"
#include "presets/PresetLibrary.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: zephin-screenshot OUTPUT.png\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    PluginProcessor processor;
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

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    if (auto* timer = dynamic_cast<juce::Timer*> (editor.get()))
        timer->timerCallback();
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
