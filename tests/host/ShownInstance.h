#pragma once

#include "InputEvents.h"
#include "Vst3Checks.h"

namespace hostinput
{
// The built VST3 bundle loaded as a host loads it, with its editor shown on the desktop at the
// design size when asked, as a host's window shows it.
struct ShownInstance
{
    std::unique_ptr<juce::AudioPluginInstance> plugin =
        vst3checks::loadVst3 (vst3checks::bundleUnderTest ("ZEPHIN_VST3_BUNDLE", ZEPHIN_VST3_BUNDLE), 48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    bool show()
    {
        editor.reset (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return false;
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        return pumpUntil ([&] { return editor->getWidth() == 793; });
    }
    Window window() const { return (Window) editor->getPeer()->getNativeHandle(); }
    juce::AudioProcessorParameter& parameter (const char* id) { return *vst3checks::parameterWithId (*plugin, id); }
    juce::MemoryBlock state() const
    {
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        return saved;
    }
    juce::ValueTree settings() const { return vst3checks::pluginTree (state()).getChildWithName ("Variables"); }
    void restore (const juce::MemoryBlock& saved)
    {
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        pumpUntil ([] { return false; }, 20); // the restarts the wrapper sends settle
    }
};
} // namespace hostinput
