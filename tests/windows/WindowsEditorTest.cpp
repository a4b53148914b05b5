// The Windows bundle's editor in a Windows host of ours, under Wine on the test display: its
// size, a mouse drag on a knob as the host sees it, the size kept in the state, and closing.
#include "Vst3Checks.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
const auto bundle = vst3checks::bundleUnderTest ("ZEPHIN_VST3_BUNDLE", ZEPHIN_VST3_BUNDLE);
const auto moduleFile = bundle.getChildFile ("Contents/x86_64-win/ZEPHIN.vst3");

constexpr auto igniteId = "1065911444";

// The host's message loop, as a Windows host's message thread runs it, until `condition` holds
// or the deadline passes.
bool pumpUntil (const std::function<bool()>& condition, juce::uint32 milliseconds = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + milliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        MsgWaitForMultipleObjects (0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
    }
    return true;
}

// The host's window for the editor, at the screen's top left.
std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor != nullptr)
    {
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }
    return editor;
}

// The mouse as Windows hands it to programs: Wine takes SendInput's events through the same
// queue as the display's own pointer, so the editor gets the messages that a user's drag makes.
void sendMouse (juce::Point<int> screenPoint, DWORD flags)
{
    INPUT input {};
    input.type = INPUT_MOUSE;
    input.mi.dx = (screenPoint.x * 65535) / (GetSystemMetrics (SM_CXSCREEN) - 1);
    input.mi.dy = (screenPoint.y * 65535) / (GetSystemMetrics (SM_CYSCREEN) - 1);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput (1, &input, sizeof (input));
}

std::vector<HWND> windowAndDescendants (HWND window)
{
    std::vector<HWND> windows { window };
    EnumChildWindows (
        window, [] (HWND child, LPARAM list)
        {
            reinterpret_cast<std::vector<HWND>*> (list)->push_back (child);
            return TRUE;
        },
        reinterpret_cast<LPARAM> (&windows));
    return windows;
}
} // namespace

TEST (WindowsEditor, OpensAtItsSizeAndADragOnAKnobReachesTheHostAsOneGesture)
{
    auto plugin = vst3checks::loadVst3 (moduleFile);
    ASSERT_NE (plugin, nullptr);
    auto* ignite = vst3checks::parameterWithId (*plugin, igniteId);
    ASSERT_NE (ignite, nullptr);
    const auto before = ignite->getValue();

    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return editor->getWidth() == 793 && editor->getHeight() == 520; }))
        << editor->getWidth() << " x " << editor->getHeight();

    // The Ignite knob's centre on the screen.
    const auto knob = editor->localPointToGlobal (juce::Point<int> { 297 + 98, 188 + 99 });
    // Windows sends a press to the window under the pointer: the plug-in's own, once it is shown
    // inside the host's.
    const auto hostWindow = (HWND) editor->getPeer()->getNativeHandle();
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                const auto under = WindowFromPoint (POINT { knob.x, knob.y });
                                return under != hostWindow && IsChild (hostWindow, under);
                            }))
        << "the plug-in's window is not under the knob";
    // A press there, then upwards in steps, as a hand moves.
    vst3checks::HostGestures host (*ignite);
    sendMouse (knob, 0);
    // Under Wine a press that comes before the pointer's arrival is handled begins nothing.
    ASSERT_TRUE (pumpUntil ([] { return (HIWORD (GetQueueStatus (QS_MOUSEMOVE)) & QS_MOUSEMOVE) == 0; }));
    sendMouse (knob, MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE (pumpUntil ([&] { return ! host.events.empty(); })) << "the press began no gesture";
    for (int step = 1; step <= 6; ++step)
        sendMouse (knob.translated (0, -10 * step), 0);
    ASSERT_TRUE (pumpUntil ([&] { return ignite->getValue() > before; })) << "the drag moved nothing";
    sendMouse (knob.translated (0, -60), MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE (pumpUntil ([&] { return ! host.events.empty() && host.events.back() == "end"; }));
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "value", "end" }));
}

TEST (WindowsEditor, OpensAtTheSizeInItsStateAndClosesWithoutATrace)
{
    auto plugin = vst3checks::loadVst3 (moduleFile);
    ASSERT_NE (plugin, nullptr);
    const auto state = vst3checks::stateWithEditorSize (*plugin, 150);
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return editor->getWidth() == 1190 && editor->getHeight() == 780; }))
        << editor->getWidth() << " x " << editor->getHeight();

    // The host's window and every window inside it, the plug-in's own among them, go with the
    // editor; the instance then goes without leaving a window of this thread on screen.
    const auto windows = windowAndDescendants ((HWND) editor->getPeer()->getNativeHandle());
    EXPECT_GT (windows.size(), 1u) << "no window of the plug-in's inside the host's";
    editor.reset();
    plugin.reset();
    EXPECT_TRUE (pumpUntil ([&] { return std::none_of (windows.begin(), windows.end(), [] (HWND w) { return IsWindow (w) != FALSE; }); }));
    EnumThreadWindows (
        GetCurrentThreadId(), [] (HWND window, LPARAM)
        {
            EXPECT_FALSE (IsWindowVisible (window)) << "a window left on screen";
            return TRUE;
        },
        0);
}
