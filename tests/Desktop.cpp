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

bool showFocused (juce::Component& window, juce::Point<int> topLeft)
{
    ignoreXErrors();
    parkPointer();
    window.setTopLeftPosition (topLeft);
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (true);
    return pumpMessagesUntil ([&window] { return window.isShowing() && window.getPeer() != nullptr && window.getPeer()->isFocused(); }, 5000);
}

void closeShown (juce::Component* window)
{
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
    if (window != nullptr)
        window->removeFromDesktop();
}

void sendPointer (juce::Component& window, juce::Point<float> position, juce::ModifierKeys mods, juce::int64& eventTime)
{
    eventTime += 1000;
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods, juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, eventTime);
}

void sendClick (juce::Component& window, juce::Point<float> position, juce::ModifierKeys mods, int button, juce::int64& eventTime)
{
    sendPointer (window, position, mods, eventTime);
    sendPointer (window, position, mods.withFlags (button), eventTime);
    sendPointer (window, position, mods, eventTime);
}
