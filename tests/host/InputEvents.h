#pragma once
// What the host tests that show the editor need: the message loop run as a host runs it, and
// real input through the display.
// GoogleTest and JUCE before Xlib, whose macros (None, KeyPress) would rename their names.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/JuceMessagePump.h"

#include <functional>
#include <initializer_list>
#include <iterator>

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace hostinput
{
// Runs the host's message loop until the condition holds, or for `rounds` short waits.
inline bool pumpUntil (const std::function<bool()>& condition, int rounds = 600)
{
    for (int i = 0; i < rounds; ++i)
    {
        if (condition())
            return true;
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (5);
    }
    return condition();
}

// Real input through the display's test extension: the server delivers it to whatever window is
// under the pointer, or has the keyboard, exactly as a user's mouse and keys. The libraries are
// opened here, as JUCE opens X11, so that the host program itself needs none of them (it also
// runs in bare Debian roots, where only its other tests are run).
class InputEvents
{
public:
    InputEvents()
        : x11 (dlopen ("libX11.so.6", RTLD_NOW)),
          xtst (dlopen ("libXtst.so.6", RTLD_NOW))
    {
        if (x11 == nullptr || xtst == nullptr)
            return;
        load (x11, openDisplay, "XOpenDisplay");
        load (x11, closeDisplay, "XCloseDisplay");
        load (x11, setErrorHandler, "XSetErrorHandler");
        load (x11, translateCoordinates, "XTranslateCoordinates");
        load (x11, keysymToKeycode, "XKeysymToKeycode");
        load (x11, flush, "XFlush");
        load (xtst, fakeMotion, "XTestFakeMotionEvent");
        load (xtst, fakeButton, "XTestFakeButtonEvent");
        load (xtst, fakeKey, "XTestFakeKeyEvent");
        if (openDisplay != nullptr && closeDisplay != nullptr && setErrorHandler != nullptr && translateCoordinates != nullptr
            && keysymToKeycode != nullptr && flush != nullptr && fakeMotion != nullptr && fakeButton != nullptr && fakeKey != nullptr)
        {
            // JUCE installs its X error handler only in applications; without a window manager
            // some window properties are refused, and Xlib's default handler would end the test.
            setErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
            display = openDisplay (nullptr);
        }
    }

    ~InputEvents()
    {
        if (display != nullptr)
            closeDisplay (display);
        for (auto* library : { xtst, x11 })
            if (library != nullptr)
                dlclose (library);
    }

    bool isReady() const { return display != nullptr; }

    // A click of a button (4 and 5 are the wheel's notches) at a point of a window.
    void button (Window window, unsigned int button, int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        translateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
        fakeMotion (display, DefaultScreen (display), rootX, rootY, CurrentTime);
        fakeButton (display, button, True, CurrentTime);
        fakeButton (display, button, False, CurrentTime);
        flush (display);
    }

    // A key, with the modifier keys given held down around it.
    void key (KeySym symbol, std::initializer_list<KeySym> modifiers = {})
    {
        for (const auto modifier : modifiers)
            fakeKey (display, keysymToKeycode (display, modifier), True, CurrentTime);
        const auto code = keysymToKeycode (display, symbol);
        fakeKey (display, code, True, CurrentTime);
        fakeKey (display, code, False, CurrentTime);
        for (auto modifier = std::rbegin (modifiers); modifier != std::rend (modifiers); ++modifier)
            fakeKey (display, keysymToKeycode (display, *modifier), False, CurrentTime);
        flush (display);
    }

private:
    template <typename Function>
    static void load (void* library, Function& function, const char* name)
    {
        function = reinterpret_cast<Function> (dlsym (library, name));
    }

    void* x11;
    void* xtst;
    ::Display* display = nullptr;
    ::Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (::Display*) = nullptr;
    XErrorHandler (*setErrorHandler) (XErrorHandler) = nullptr;
    Bool (*translateCoordinates) (::Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
    KeyCode (*keysymToKeycode) (::Display*, KeySym) = nullptr;
    int (*flush) (::Display*) = nullptr;
    int (*fakeMotion) (::Display*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton) (::Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*fakeKey) (::Display*, unsigned int, Bool, unsigned long) = nullptr;
};
} // namespace hostinput
