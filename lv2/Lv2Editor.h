#pragma once

#include "lv2/Lv2Instance.h"

#include <lv2/ui/ui.h>

#include <memory>

namespace zephin::lv2
{
// The plug-in's editor as an LV2 UI: embedded in the host's window, reaching the processor
// through the host's instance access, driven by the host's idle calls. Changes made in the
// editor go to the host's ports; the host's port changes move the editor.
class Editor : private juce::AudioProcessorParameter::Listener, private juce::ComponentListener
{
public:
    Editor (Instance& instance, void* parentWindow, LV2UI_Write_Function write, LV2UI_Controller controller,
            const LV2UI_Resize* resize, const LV2UI_Touch* touch);
    ~Editor() override;

    LV2UI_Widget getWidget() const;
    void portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);
    int idle();

    juce::AudioProcessorEditor& getEditor() noexcept { return *editor; }

private:
    void parameterValueChanged (int index, float normalised) override;
    void parameterGestureChanged (int index, bool starting) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    juce::SharedResourcePointer<JuceRuntime> runtime;
    Instance& instance;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* resize;
    const LV2UI_Touch* touch;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool applyingPortEvent = false;
};
} // namespace zephin::lv2
