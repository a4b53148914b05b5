#pragma once

#include <juce_events/juce_events.h>

namespace zephin::lv2
{
// JUCE's runtime for the module, and the thread that does JUCE's message-thread work. Every
// instance and every UI holds it, so that JUCE stays up while any of them lives.
//
// Threading contract of the LV2 module (LV2's threading classes, and who may touch what):
// - Instantiation: instantiate, activate, deactivate, cleanup and the state's restore, one at a
//   time on a thread of the host's choice, never during run.
// - Audio: run and connect_port. They reach the ports, atomics and the processor's block
//   processing only; never the message lock below, nothing that allocates or waits.
// - The state's save: any thread, also while run or the host's UI thread works.
// - UI: the host's UI thread, for every editor of the module: the UI's instantiate, port_event,
//   idle and cleanup. An instance's cleanup closes its editor when the host has not cleaned up
//   the UI first; that UI then does nothing until its own cleanup.
// JUCE keeps its message-thread state unguarded (the parameter state's tree and undo manager,
// parameter listeners, timers, the editor's components), so every entry point above except the
// audio class holds the message lock while it reaches that state, and only a holder of the lock
// dispatches JUCE's messages: the host's UI thread in its idle calls while an editor is open and
// the host calls idle, our own thread otherwise (no editor open, or no idle call for a second:
// a host may stop them while it hides a UI). Whichever thread dispatches, or closes an editor, is
// JUCE's message thread for the time being. Nothing calls back into the host while holding the
// lock, so no lock of the host's can wait on ours.
class MessageLoop
{
public:
    MessageLoop();
    ~MessageLoop();

    juce::CriticalSection& getLock() noexcept { return lock; }

    // UI thread, lock held: the host's UI thread runs JUCE's messages from now on, while it
    // calls idle, until the last editor closes and our own thread takes them back.
    void editorOpened();
    // Lock held, on the thread that closes an editor (the UI thread, or the instantiation thread
    // when the instance goes first), before the editor's components go: that thread is the
    // message thread while they go.
    void editorClosing();

    // UI thread, lock held: runs the messages that are waiting. Bounded, so that a message that
    // keeps posting itself cannot hold the host's thread.
    void dispatchWaitingMessages();

private:
    class Dispatcher;

    // Lock held.
    void makeThisTheMessageThread();
    bool hostRunsTheMessages() const noexcept;

    juce::CriticalSection lock;
    // Under the lock.
    int openEditors = 0;
    juce::uint32 lastHostDispatch = 0; // the millisecond counter at the host's last idle call
    juce::Thread::ThreadID messageThread = nullptr;
    std::unique_ptr<Dispatcher> dispatcher;

    JUCE_DECLARE_NON_COPYABLE (MessageLoop)
};
} // namespace zephin::lv2
