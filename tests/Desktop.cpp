#include "Desktop.h"

// The test binaries are built without modal loops, so the public runDispatchLoopUntil is not
// there: they run JUCE's own message pump.
#include "plugin/JuceMessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

// JUCE installs its X error handler only in applications. Under a display without a window
// manager some window properties are refused, and Xlib's default handler ends the process.
void ignoreXErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}

void movePointer (int x, int y)
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, x, y);
        XCloseDisplay (display);
    }
}

void parkPointer()
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        const auto screen = DefaultScreen (display);
        const auto width = DisplayWidth (display, screen), height = DisplayHeight (display, screen);
        XCloseDisplay (display);
        movePointer (width - 1, height - 1);
    }
}

void pumpMessages()
{
    // Bounded, so that a message that keeps posting itself fails a test instead of hanging it.
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpMessages();
        juce::Thread::sleep (5);
    }
    return true;
}
