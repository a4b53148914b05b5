#pragma once

#include "lv2/Lv2Instance.h"

#include <lv2/ui/ui.h>

#include <memory>
#include <vector>

namespace zephin::lv2
{
// The plug-in's editor as an LV2 UI: embedded in the host's window, reaching the processor
// through the host's instance access, driven by the host's idle calls (by the module's own
// thread while they stop). Changes made in the editor go to the host's ports; the host's port
// changes move the editor.
// Threads: the host's UI thread only (MessageLoop's contract), but for close, which the instance
// calls from its cleanup. The listener callbacks run on whichever thread holds the message lock,
// and only queue what the host is to hear; the idle call tells the host without the lock held.
class Editor : private juce::AudioProcessorParameter::Listener, private juce::ComponentListener
{
public:
    // One editor per instance: a second UI of the same instance is refused (null).
    static std::unique_ptr<Editor> open (Instance& instance, void* parentWindow, LV2UI_Write_Function write,
                                         LV2UI_Controller controller, const LV2UI_Resize* resize, const LV2UI_Touch* touch);
    ~Editor() override;

    LV2UI_Widget getWidget() const;
    void portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);
    // Non-zero once the editor is closed, as LV2 asks.
    int idle();

    // Lock held: the editor goes and the instance is forgotten; from then on the UI does nothing
    // until the host cleans it up. Its instance's cleanup calls it when the host has not cleaned
    // up the UI first.
    void close();

private:
    Editor (Instance& instance, void* parentWindow, LV2UI_Write_Function write, LV2UI_Controller controller,
            const LV2UI_Resize* resize, const LV2UI_Touch* touch);

    void parameterValueChanged (int index, float normalised) override;
    void parameterGestureChanged (int index, bool starting) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void tellTheHost();

    // What the host is to hear, in order.
    struct HostCall
    {
        enum class Kind { value, touch, release, size } kind;
        uint32_t port = 0;
        float value = 0.0f;
        int width = 0, height = 0;
    };

    // First, so that it goes last: the lock, and JUCE, outlive the instance while the UI lives.
    juce::SharedResourcePointer<MessageLoop> messageLoop;
    Instance* instance; // under the lock; null once closed
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* resize;
    const LV2UI_Touch* touch;
    std::unique_ptr<juce::AudioProcessorEditor> editor; // under the lock
    bool applyingPortEvent = false;
    std::vector<HostCall> forTheHost, beingTold; // forTheHost under the message lock
};
} // namespace zephin::lv2
