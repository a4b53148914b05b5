/*
 * Puts a real processor through the steps a host or preset menu would take and makes repeatable
 * noise, each function working only on its arguments.
 */
#include "ProcessorHelpers.h"

#include "presets/PresetLibrary.h"

namespace zephintest
{
void setPlain (PluginProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.treeState.getParameter (id);
    jassert (parameter != nullptr);
    // The host-facing call takes 0 to 1, so the plain value is converted first, which also snaps
    // it to the parameter's legal range.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float plain (PluginProcessor& processor, const char* id)
{
    return processor.treeState.getRawParameterValue (id)->load();
}

juce::MemoryBlock savedState (PluginProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

juce::ValueTree decoded (const juce::MemoryBlock& state)
{
    // Reads one tree from the front of the block; bytes after it are ignored.
    return juce::ValueTree::readFromData (state.getData(), state.getSize());
}

void setLayout (PluginProcessor& processor, int channels)
{
    // Any count but 1 gives stereo.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // Called outside the jassert, which release builds compile out.
    [[maybe_unused]] const auto accepted = processor.setBusesLayout (layout);
    jassert (accepted);
}

std::vector<NamedSetting> factoryPresetSettings()
{
    std::vector<NamedSetting> all;
    // Test names allow no spaces or punctuation: "Drum Bus 2" would become "PresetDrumBus2".
    for (const auto& preset : PresetLibrary::findFactoryPresets())
        all.push_back ({ "Preset" + juce::String (preset.name).retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789").toStdString(),
                         [name = preset.name] (PluginProcessor& p)
                         {
                             // Built on the processor passed in, so one setting can serve many
                             // instances.
                             PresetLibrary library (p.treeState, p.variableTree);
                             [[maybe_unused]] const auto found = library.applyFactoryPreset (name);
                             jassert (found);
                         } });
    return all;
}

juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    // Channels draw in turn from one generator, so the second channel's noise depends on
    // `samples`. A draw of 0.75 at amplitude 0.5 gives 0.25.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}
} // namespace zephintest
