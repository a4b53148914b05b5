#include "lv2/MessageLoop.h"

#include "plugin/JuceMessagePump.h"

namespace zephin::lv2
{
// While no editor is open, nothing of the host's runs JUCE's messages, yet JUCE keeps posting
// them (its timer thread, once started, posts every few hundred milliseconds whether or not
// anyone dispatches): this thread runs them, so that none pile up.
class MessageLoop::Dispatcher : public juce::Thread
{
public:
    explicit Dispatcher (MessageLoop& owner) : juce::Thread ("ZEPHIN LV2 messages"), loop (owner) {}

    ~Dispatcher() override
    {
        signalThreadShouldExit();
        notify();
        stopThread (-1);
    }

    void run() override
    {
        // Short enough for timers to keep their pace; a hundred wake-ups a second for the whole
        // module cost next to nothing.
        constexpr int restMilliseconds = 10;
        while (! threadShouldExit())
        {
            auto dispatched = false;
            {
                const juce::ScopedLock held (loop.lock);
                if (loop.openEditors == 0)
                {
                    loop.makeThisTheMessageThread();
                    dispatched = juce::dispatchNextMessageOnSystemQueue (true);
                }
            }
            if (! dispatched)
                wait (restMilliseconds);
        }
    }

private:
    MessageLoop& loop;
};

MessageLoop::MessageLoop()
{
    juce::initialiseJuce_GUI();
    dispatcher = std::make_unique<Dispatcher> (*this);
    dispatcher->startThread();
}

MessageLoop::~MessageLoop()
{
    dispatcher.reset();
    // Where JUCE outlives the module's last instance (a host of our own code), the thread that
    // closes it, which usually opened it too, is its message thread again.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    juce::shutdownJuce_GUI();
}

void MessageLoop::makeThisTheMessageThread()
{
    const auto current = juce::Thread::getCurrentThreadId();
    if (messageThread != current)
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    messageThread = current;
}

void MessageLoop::editorOpened()
{
    ++openEditors;
    makeThisTheMessageThread();
}

void MessageLoop::editorClosed()
{
    --openEditors;
}

void MessageLoop::dispatchWaitingMessages()
{
    makeThisTheMessageThread();
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace zephin::lv2
