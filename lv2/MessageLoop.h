#pragma once

#include <juce_events/juce_events.h>

namespace zephin::lv2
{
// JUCE's runtime for the module, and the thread that does JUCE's message-thread work.
//
// Threading contract of the LV2 module (LV2's threading classes, and who may touch what):
// - Instantiation: instantiate, activate, deactivate, cleanup and the state's restore, one at a
//   time on a thread of the host's choice, never during run.
// - Audio: run and connect_port. They reach the ports, atomics and the processor's block
//   processing only; never the message lock below, nothing that allocates or waits.
// - The state's save: any thread, also while run or the host's UI thread works.
// - UI: the host's UI thread, for every editor of the module: the UI's instantiate, port_event,
//   idle and cleanup.
// JUCE keeps its message-thread state unguarded (the parameter state's tree and undo manager,
// parameter listeners, timers, the editor's components), so every entry point above except the
// audio class holds the message lock while it reaches that state, and only a holder of the lock
// dispatches JUCE's messages: our own thread while no editor is open, the host's UI thread in
// its idle calls while one is. That thread is JUCE's message thread for the time being. Nothing
// calls back into the host while holding the lock, so no lock of the host's can wait on ours.
class MessageLoop
{
public:
    MessageLoop();
    ~MessageLoop();

    juce::CriticalSection& getLock() noexcept { return lock; }

    // UI thread, lock held: the host's UI thread runs JUCE's messages from now on, until the
    // last editor closes and our own thread takes them back.
    void editorOpened();
    void editorClosed();

    // UI thread, lock held: runs the messages that are waiting. Bounded, so that a message that
    // keeps posting itself cannot hold the host's thread.
    void dispatchWaitingMessages();

private:
    class Dispatcher;

    // Lock held.
    void makeThisTheMessageThread();

    juce::CriticalSection lock;
    // Under the lock.
    int openEditors = 0;
    juce::Thread::ThreadID messageThread = nullptr;
    std::unique_ptr<Dispatcher> dispatcher;

    JUCE_DECLARE_NON_COPYABLE (MessageLoop)
};
} // namespace zephin::lv2
