/*
 * Shows an instance's editor inside the host's window and carries changes both ways between the
 * two. Listener callbacks queue what the host should hear while the message lock is held, and
 * tellTheHost delivers the queue in order once the lock is released. In the other direction,
 * portEvent sets the parameter, which moves the editor. The host's regular idle call drives both:
 * it dispatches messages, publishes values that arrived through the audio ports, then empties the
 * queue. Once close has run, the null instance pointer turns port events and idle calls away.
 */
#include "lv2/Lv2Editor.h"

namespace zephin::lv2
{
std::unique_ptr<Editor> Editor::open (Instance& instance, void* parentWindow, LV2UI_Write_Function write,
                                      LV2UI_Controller controller, const LV2UI_Resize* resize, const LV2UI_Touch* touch)
{
    std::unique_ptr<Editor> opened;
    {
        const juce::ScopedLock held (instance.getMessageLock());
        // The processor has one editor at a time; two UIs on it would share, and free, the same one.
        if (instance.getEditor() != nullptr)
            return nullptr;
        opened.reset (new Editor (instance, parentWindow, write, controller, resize, touch));
    }
    // Called after the scope above has ended, since tellTheHost must run host code without the
    // lock.
    opened->tellTheHost(); // its size, before the host shows it
    return opened;
}

Editor::Editor (Instance& owner, void* parentWindow, LV2UI_Write_Function writeFunction, LV2UI_Controller hostController,
                const LV2UI_Resize* hostResize, const LV2UI_Touch* hostTouch)
    : instance (&owner),
      write (writeFunction),
      controller (hostController),
      resize (hostResize),
      touch (hostTouch)
{
    const juce::ScopedLock held (messageLoop->getLock());
    messageLoop->editorOpened();
    instance->setEditor (this);
    editor.reset (instance->getProcessor().createEditorIfNeeded());
    editor->setOpaque (true);
    editor->addToDesktop (0, parentWindow);
    editor->setVisible (true);
    editor->addComponentListener (this);
    // The listener was added after the editor got its size, so the first size is queued by hand.
    componentMovedOrResized (*editor, false, true);

    for (int i = 0; i < numParameters; ++i)
        instance->parameter (i).addListener (this);
}

Editor::~Editor()
{
    // A null instance means its cleanup has already run close, which must not run twice.
    const juce::ScopedLock held (messageLoop->getLock());
    if (instance != nullptr)
        close();
}

void Editor::close()
{
    // The order matters: listeners come off while the parameters and editor still exist, and the
    // processor forgets its editor before that editor is deleted.
    messageLoop->editorClosing();
    for (int i = 0; i < numParameters; ++i)
        instance->parameter (i).removeListener (this);
    editor->removeComponentListener (this);
    instance->getProcessor().editorBeingDeleted (editor.get());
    editor.reset();
    instance->setEditor (nullptr);
    instance = nullptr;
    forTheHost.clear(); // nothing more reaches the host
}

LV2UI_Widget Editor::getWidget() const
{
    return editor->getWindowHandle();
}

void Editor::portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    // Format 0 is LV2's plain float for a control port. The range check also keeps the index below
    // from 0 to numParameters - 1.
    if (format != 0 || bufferSize != sizeof (float) || port < firstParameterPort || port >= firstParameterPort + numParameters)
        return;
    const juce::ScopedLock held (messageLoop->getLock());
    if (instance == nullptr)
        return;
    auto& parameter = instance->parameter ((int) (port - firstParameterPort));
    const auto normalised = parameter.convertTo0to1 (*static_cast<const float*> (buffer));
    if (normalised == parameter.getValue())
        return;

    // The listeners are called within setValueNotifyingHost, so parameterValueChanged sees this
    // flag and does not send the host its own value back.
    const juce::ScopedValueSetter<bool> applying (applyingPortEvent, true);
    parameter.setValueNotifyingHost (normalised);
}

int Editor::idle()
{
    {
        const juce::ScopedLock held (messageLoop->getLock());
        if (instance == nullptr)
            return 1; // closed with its instance: the host can stop the calls and clean up
        messageLoop->dispatchWaitingMessages();
        instance->publishPortValues();
        // Values the host's ports lack (a session of the earlier bundles, or one saved before
        // they were sent): the host learns them, and saves them with its ports from then on.
        const auto lacking = instance->takeValuesForTheHost();
        // Bit i stands for parameter i: a mask of 5 (binary 101) queues parameters 0 and 2.
        for (int i = 0; i < numParameters; ++i)
            if ((lacking & (1u << i)) != 0)
                parameterValueChanged (i, instance->parameter (i).getValue());
    }
    tellTheHost();
    return 0;
}

void Editor::tellTheHost()
{
    {
        const juce::ScopedLock held (messageLoop->getLock());
        // beingTold is empty here, so the swap also empties the queue. Changes that a host call
        // sets off land in forTheHost, leaving the loop below undisturbed.
        std::swap (forTheHost, beingTold);
    }
    for (const auto& call : beingTold)
    {
        switch (call.kind)
        {
            case HostCall::Kind::value:
                write (controller, call.port, sizeof (float), 0, &call.value);
                break;
            case HostCall::Kind::touch:
            case HostCall::Kind::release:
                if (touch != nullptr)
                    touch->touch (touch->handle, call.port, call.kind == HostCall::Kind::touch);
                break;
            case HostCall::Kind::size:
                if (resize != nullptr)
                    resize->ui_resize (resize->handle, call.width, call.height);
                break;
        }
    }
    beingTold.clear();
}

void Editor::parameterValueChanged (int index, float normalised)
{
    // Values that came from the host, by port event or by publishing, are not returned to it.
    if (applyingPortEvent || instance->isFollowingHost() || index < 0 || index >= numParameters)
        return;
    // Listeners get the value scaled to 0..1, but ports carry it in the parameter's own range.
    const auto plain = instance->parameter (index).convertFrom0to1 (normalised);
    forTheHost.push_back ({ HostCall::Kind::value, firstParameterPort + (uint32_t) index, plain });
}

void Editor::parameterGestureChanged (int index, bool starting)
{
    if (index >= 0 && index < numParameters)
        forTheHost.push_back ({ starting ? HostCall::Kind::touch : HostCall::Kind::release, firstParameterPort + (uint32_t) index });
}

void Editor::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        forTheHost.push_back ({ HostCall::Kind::size, 0, 0.0f, editor->getWidth(), editor->getHeight() });
}
} // namespace zephin::lv2
