// The plug-in's editor inside a VST3 host: embedded in the host's window under the display,
// handled through the display's own input events, and watched through the host's parameters.
#include "ShownInstance.h"

namespace
{
using hostinput::InputEvents;
using hostinput::pumpUntil;
using hostinput::ShownInstance;

constexpr auto igniteId = "1065911444";
} // namespace

TEST (Vst3Editor, EachWheelNotchAndKeyReachesTheHostAsOneGestureAndTheWindowFollowsTheSize)
{
    InputEvents display;
    ASSERT_TRUE (display.isReady()) << "no display, or no X11 and XTest libraries";
    ShownInstance shown;
    ASSERT_NE (shown.plugin, nullptr);
    auto* ignite = &shown.parameter (igniteId);
    ASSERT_TRUE (shown.show());
    const auto& editor = shown.editor;
    const auto hostWindow = shown.window();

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
    const auto state = vst3checks::stateWithSettings (*shown.plugin, { { "editorSize", 150 } });
    shown.plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (pumpUntil ([&] { return editor->getWidth() == 1190 && editor->getHeight() == 780; }))
        << editor->getWidth() << " x " << editor->getHeight();

    shown.editor.reset();
}
