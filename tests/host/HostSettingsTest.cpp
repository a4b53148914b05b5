// The A/B sets and the instance's switches in a VST3 host: set through the editor with the
// display's own input, kept in the project's state, and there again after a reload, with the
// editor open and without.
#include "ShownInstance.h"

namespace
{
using hostinput::InputEvents;
using hostinput::pumpUntil;
using hostinput::ShownInstance;

constexpr auto heatId = "980351666", inputId = "1954846309", outputId = "70182364";
// Centres of the editor's controls at its design size: the A/B switch, the Match loudness
// switch, the Input fader.
constexpr int abX = 334, abY = 459, matchX = 439, matchY = 459, inputX = 56, inputY = 273;

bool isOn (const juce::ValueTree& settings, const char* flag)
{
    const auto& value = settings.getProperty (flag);
    return value.isBool() && (bool) value;
}

struct Vst3Settings : ::testing::Test
{
    InputEvents display;
    void SetUp() override { ASSERT_TRUE (display.isReady()) << "no display, or no X11 and XTest libraries"; }
};
} // namespace

TEST_F (Vst3Settings, ABAndMatchLoudnessSurviveASaveAndReloadWithTheEditorOpenAndWithout)
{
    // A at Heat 15; a click on A/B, and B (A's copy) at Heat 3; Match loudness on; saved with the
    // editor open.
    juce::MemoryBlock saved;
    {
        ShownInstance first;
        ASSERT_NE (first.plugin, nullptr);
        ASSERT_TRUE (first.show());
        auto& heat = first.parameter (heatId);
        heat.setValueNotifyingHost (0.5f);
        display.button (first.window(), Button1, abX, abY);
        ASSERT_TRUE (pumpUntil ([&] { return first.settings().getChildWithName ("WaitingSet").isValid(); })) << "A/B never switched";
        EXPECT_FLOAT_EQ (heat.getValue(), 0.5f);
        heat.setValueNotifyingHost (0.1f);
        display.button (first.window(), Button1, matchX, matchY);
        ASSERT_TRUE (pumpUntil ([&] { return isOn (first.settings(), "matchLoudness"); })) << "Match loudness never switched on";
        saved = first.state();
    }

    // Reloaded and saved again by a host that never opens the editor: nothing is lost.
    {
        ShownInstance unseen;
        unseen.restore (saved);
        EXPECT_FLOAT_EQ (unseen.parameter (heatId).getValue(), 0.1f);
        saved = unseen.state();
        const auto settings = unseen.settings();
        EXPECT_TRUE (isOn (settings, "matchLoudness"));
        const auto waiting = settings.getChildWithName ("WaitingSet");
        EXPECT_EQ (waiting["set"].toString(), "A");
        EXPECT_DOUBLE_EQ ((double) waiting["clipDrive1ID"], 15.0);
    }

    // Reloaded with the editor open: A/B flips back to the same A, and the keys step through it.
    ShownInstance reopened;
    ASSERT_TRUE (reopened.show());
    reopened.restore (saved);
    auto& heat = reopened.parameter (heatId);
    EXPECT_FLOAT_EQ (heat.getValue(), 0.1f);
    {
        vst3checks::HostGestures host (heat);
        display.button (reopened.window(), Button1, abX, abY);
        ASSERT_TRUE (pumpUntil ([&] { return host.events.size() >= 3; })) << "A/B never switched";
        EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "value", "end" }));
        EXPECT_FLOAT_EQ (heat.getValue(), 0.5f);
    }
    display.key (XK_z, { XK_Control_L });
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (heat.getValue() - 0.1f) < 1.0e-6f; })) << "Ctrl+Z undid nothing";
    display.key (XK_z, { XK_Control_L, XK_Shift_L });
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (heat.getValue() - 0.5f) < 1.0e-6f; })) << "Ctrl+Shift+Z redid nothing";
    EXPECT_TRUE (isOn (reopened.settings(), "matchLoudness"));
    reopened.editor.reset();
}

// Linked trims kept in a project: after the reload, a wheel notch on Input moves Output the
// other way, each as one gesture of the host's.
TEST_F (Vst3Settings, LinkedTrimsFollowAfterAReload)
{
    juce::MemoryBlock saved;
    {
        ShownInstance first;
        ASSERT_NE (first.plugin, nullptr);
        saved = vst3checks::stateWithSettings (*first.plugin, { { "linkTrims", true } });
    }

    ShownInstance reopened;
    reopened.restore (saved);
    ASSERT_TRUE (reopened.show());
    auto& input = reopened.parameter (inputId);
    auto& output = reopened.parameter (outputId);
    const auto inputBefore = input.getValue(), outputBefore = output.getValue();
    {
        vst3checks::HostGestures inputHeard (input), outputHeard (output);
        display.button (reopened.window(), Button4, inputX, inputY);
        ASSERT_TRUE (pumpUntil ([&] { return inputHeard.events.size() >= 3 && outputHeard.events.size() >= 3; }))
            << "the notch reached no trim";
        const std::vector<std::string> oneGesture { "begin", "value", "end" };
        EXPECT_EQ (inputHeard.events, oneGesture);
        EXPECT_EQ (outputHeard.events, oneGesture);
    }
    EXPECT_NEAR (input.getValue() - inputBefore, 0.01f, 1.0e-6f);  // +0.5 dB
    EXPECT_NEAR (output.getValue() - outputBefore, -0.01f, 1.0e-6f); // -0.5 dB
    EXPECT_TRUE (isOn (reopened.settings(), "linkTrims"));
    reopened.editor.reset();
}
