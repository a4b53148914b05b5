#include "lv2/MessageLoop.h"

#include "plugin/JuceMessagePump.h"

namespace zephin::lv2
{
namespace
{
// A host that calls idle at all does so many times a second; a longer gap means that it has
// stopped (a hidden UI), and our own thread takes over until the next call.
constexpr juce::uint32 idleGapMilliseconds = 1000;
} // namespace

// While no editor is open, or the host has stopped its idle calls, nothing of the host's runs
// JUCE's messages, yet JUCE keeps posting them (its timer thread, once started, posts every few
// hundred milliseconds whether or not anyone dispatches): this thread runs them, so that none
// pile up.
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
                if (! loop.hostRunsTheMessages())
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

bool MessageLoop::hostRunsTheMessages() const noexcept
{
    return openEditors > 0 && juce::Time::getMillisecondCounter() - lastHostDispatch < idleGapMilliseconds;
}

void MessageLoop::editorOpened()
{
    ++openEditors;
    lastHostDispatch = juce::Time::getMillisecondCounter();
    makeThisTheMessageThread();
}

void MessageLoop::editorClosing()
{
    --openEditors;
    makeThisTheMessageThread();
}

void MessageLoop::dispatchWaitingMessages()
{
    lastHostDispatch = juce::Time::getMillisecondCounter();
    makeThisTheMessageThread();
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace zephin::lv2
