#include "plugin/SettingFlags.h"

namespace settingFlags
{
const juce::Identifier matchLoudness { "matchLoudness" };
const juce::Identifier linkTrims { "linkTrims" };

bool isOn (const juce::ValueTree& settings, const juce::Identifier& flag)
{
    const auto& value = settings.getProperty (flag);
    return value.isBool() && (bool) value;
}

void set (juce::AudioProcessor& processor, juce::ValueTree& settings, juce::UndoManager& undoManager,
          const juce::Identifier& flag, bool on, const juce::String& stepName)
{
    if (isOn (settings, flag) == on)
        return;
    undoManager.beginNewTransaction (stepName);
    settings.setProperty (flag, on, &undoManager);
    undoManager.beginNewTransaction();
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}
} // namespace settingFlags
