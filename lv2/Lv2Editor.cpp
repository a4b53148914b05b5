#include "lv2/Lv2Editor.h"

namespace juce
{
// JUCE's own message pump, which its dispatch loops call; here the host's idle calls are the loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace zephin::lv2
{
Editor::Editor (Instance& owner, void* parentWindow, LV2UI_Write_Function writeFunction, LV2UI_Controller hostController,
                const LV2UI_Resize* hostResize, const LV2UI_Touch* hostTouch)
    : instance (owner),
      write (writeFunction),
      controller (hostController),
      resize (hostResize),
      touch (hostTouch)
{
    // The host calls its UI from one thread, which is then JUCE's message thread.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    editor.reset (instance.getProcessor().createEditorIfNeeded());
    editor->setOpaque (true);
    editor->addToDesktop (0, parentWindow);
    editor->setVisible (true);
    editor->addComponentListener (this);
    componentMovedOrResized (*editor, false, true);

    for (int i = 0; i < numParameters; ++i)
        instance.parameter (i).addListener (this);

    // A session of the earlier bundles: the host learns the settings it never saved.
    if (instance.takeValuesTheHostLacks())
        for (int i = 0; i < numParameters; ++i)
            parameterValueChanged (i, instance.parameter (i).getValue());
}

Editor::~Editor()
{
    for (int i = 0; i < numParameters; ++i)
        instance.parameter (i).removeListener (this);
    editor->removeComponentListener (this);
    instance.getProcessor().editorBeingDeleted (editor.get());
    editor.reset();
}

LV2UI_Widget Editor::getWidget() const
{
    return editor->getWindowHandle();
}

void Editor::portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    if (format != 0 || bufferSize != sizeof (float) || port < firstParameterPort || port >= firstParameterPort + numParameters)
        return;
    auto& parameter = instance.parameter ((int) (port - firstParameterPort));
    const auto normalised = parameter.convertTo0to1 (*static_cast<const float*> (buffer));
    if (normalised == parameter.getValue())
        return;

    const juce::ScopedValueSetter<bool> applying (applyingPortEvent, true);
    parameter.setValueNotifyingHost (normalised);
}

int Editor::idle()
{
    // Bounded, so that a message that keeps posting itself cannot hold the host's thread.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
    instance.publishPortValues();
    return 0;
}

void Editor::parameterValueChanged (int index, float normalised)
{
    if (applyingPortEvent || instance.isFollowingHost() || index < 0 || index >= numParameters)
        return;
    const auto plain = instance.parameter (index).convertFrom0to1 (normalised);
    write (controller, firstParameterPort + (uint32_t) index, sizeof (float), 0, &plain);
}

void Editor::parameterGestureChanged (int index, bool starting)
{
    if (touch != nullptr && index >= 0 && index < numParameters)
        touch->touch (touch->handle, firstParameterPort + (uint32_t) index, starting);
}

void Editor::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized && resize != nullptr)
        resize->ui_resize (resize->handle, editor->getWidth(), editor->getHeight());
}
} // namespace zephin::lv2
