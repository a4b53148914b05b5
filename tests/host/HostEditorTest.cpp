// The plug-in's editor inside a VST3 host: embedded in the host's window under the display,
// handled through the display's own input events, and watched through the host's parameters.
#include "Vst3Checks.h"
#include "plugin/JuceMessagePump.h"

#include <functional>

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace
{
const auto vst3Bundle = vst3checks::bundleUnderTest ("ZEPHIN_VST3_BUNDLE", ZEPHIN_VST3_BUNDLE);

constexpr auto igniteId = "1065911444";

bool pumpUntil (const std::function<bool()>& condition, int rounds = 600)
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

    void key (KeySym symbol)
    {
        const auto code = keysymToKeycode (display, symbol);
        fakeKey (display, code, True, CurrentTime);
        fakeKey (display, code, False, CurrentTime);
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

} // namespace

TEST (Vst3Editor, EachWheelNotchAndKeyReachesTheHostAsOneGestureAndTheWindowFollowsTheSize)
{
    InputEvents display;
    ASSERT_TRUE (display.isReady()) << "no display, or no X11 and XTest libraries";
    auto plugin = vst3checks::loadVst3 (vst3Bundle, 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    auto* ignite = vst3checks::parameterWithId (*plugin, igniteId);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return editor->getWidth() == 793; }));

    const auto hostWindow = (Window) editor->getPeer()->getNativeHandle();

    // The Ignite knob's centre: one wheel notch up, then a click and the up arrow.
    const int knobX = 297 + 98, knobY = 188 + 99;
    {
        vst3checks::HostGestures host (*ignite);
        display.button (hostWindow, Button4, knobX, knobY);
        ASSERT_TRUE (pumpUntil ([&] { return host.events.size() >= 3; }));
        EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "value", "end" }));
        EXPECT_NEAR (ignite->getValue(), 0.01f, 1.0e-6f);
    }
    {
        display.button (hostWindow, Button1, knobX, knobY);
        pumpUntil ([] { return false; }, 60); // the click settles
        vst3checks::HostGestures host (*ignite);
        display.key (XK_Up);
        ASSERT_TRUE (pumpUntil ([&] { return host.events.size() >= 3; }));
        EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "value", "end" }));
        EXPECT_NEAR (ignite->getValue(), 0.02f, 1.0e-6f);
    }

    // A project restored with the editor at 150 %: the plug-in asks the host for room, and the
    // host's window follows.
    const auto state = vst3checks::stateWithSettings (*plugin, { { "editorSize", 150 } });
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (pumpUntil ([&] { return editor->getWidth() == 1190 && editor->getHeight() == 780; }))
        << editor->getWidth() << " x " << editor->getHeight();

    editor.reset();
}
