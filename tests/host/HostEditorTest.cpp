// The plug-in's editor inside a VST3 host: embedded in the host's window under the display,
// handled through the display's own input events, and watched through the host's parameters.
#include "InputEvents.h"
#include "Vst3Checks.h"

namespace
{
using hostinput::InputEvents;
using hostinput::pumpUntil;

const auto vst3Bundle = vst3checks::bundleUnderTest ("ZEPHIN_VST3_BUNDLE", ZEPHIN_VST3_BUNDLE);

constexpr auto igniteId = "1065911444";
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
