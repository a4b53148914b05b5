/*
 * Keeps on/off flags as properties of the processor's settings node, where a switch that changes
 * how a flag reads is written through the undo manager.
 */
#include "plugin/SettingFlags.h"

#include "plugin/PluginProcessor.h"
#include "plugin/UndoSteps.h"

namespace settingFlags
{
const juce::Identifier matchLoudness { "matchLoudness" };
const juce::Identifier linkTrims { "linkTrims" };

bool isOn (const juce::ValueTree& settings, const juce::Identifier& flag)
{
    const auto& value = settings.getProperty (flag);
    // The type check comes first because a var holding the int 1 would also convert to true.
    return value.isBool() && (bool) value;
}

void set (PluginProcessor& processor, const juce::Identifier& flag, bool on, const juce::String& stepName)
{
    auto& settings = processor.variableTree;
    // Switching off a missing or non-bool flag also stops here, leaving the node untouched.
    if (isOn (settings, flag) == on)
        return;
    undoSteps::record (processor.treeState, stepName, [&] { settings.setProperty (flag, on, &processor.undoManager); });
    // The flag is no parameter, so the change is announced as non-parameter state.
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}
} // namespace settingFlags
