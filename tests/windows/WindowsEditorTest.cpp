// The Windows bundle's editor in a Windows host of ours, under Wine on the test display: its
// size, its pixels beside the Linux build's, a mouse drag on a knob as the host sees it, the size
// kept in the state, and closing.
#include "Vst3Checks.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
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

// JUCE 7 paints a window's changes when Windows reports a vertical blank of its screen, which Wine
// 8 never does (its DXGI WaitForVBlank is a stub, Wine bug 56799): under Wine an editor shows what
// it painted when it opened and nothing after. As long as one of these lives, the host asks Windows
// every 50 ms to repaint this thread's windows, which makes the editor paint itself whole.
class RepaintTimer
{
public:
    RepaintTimer() : timer (SetTimer (nullptr, 0, 50, repaintThreadWindows)) {}
    ~RepaintTimer() { KillTimer (nullptr, timer); }
    RepaintTimer (const RepaintTimer&) = delete;
    RepaintTimer& operator= (const RepaintTimer&) = delete;

private:
    static void CALLBACK repaintThreadWindows (HWND, UINT, UINT_PTR, DWORD)
    {
        EnumThreadWindows (
            GetCurrentThreadId(), [] (HWND window, LPARAM)
            {
                RedrawWindow (window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                return TRUE;
            },
            0);
    }

    UINT_PTR timer;
};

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

// What the screen shows in an area, as the display has it.
juce::Image screenPixels (juce::Rectangle<int> area)
{
    BITMAPINFO format {};
    format.bmiHeader.biSize = sizeof (format.bmiHeader);
    format.bmiHeader.biWidth = area.getWidth();
    format.bmiHeader.biHeight = -area.getHeight(); // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    const auto screen = GetDC (nullptr);
    const auto copy = CreateCompatibleDC (screen);
    void* bits = nullptr;
    const auto bitmap = CreateDIBSection (screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    const auto previous = SelectObject (copy, bitmap);
    BitBlt (copy, 0, 0, area.getWidth(), area.getHeight(), screen, area.getX(), area.getY(), SRCCOPY);
    GdiFlush();

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const auto* blue = static_cast<const juce::uint8*> (bits);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x, blue += 4)
                pixels.setPixelColour (x, y, juce::Colour (blue[2], blue[1], blue[0]));
    }
    SelectObject (copy, previous);
    DeleteObject (bitmap);
    DeleteDC (copy);
    ReleaseDC (nullptr, screen);
    return image;
}

// How far two pictures of one size are apart: the pixels outside the masked areas in which a
// colour channel differs by more than `tolerance` levels, and a picture of where they are.
struct PixelComparison
{
    int differing = 0;
    int compared = 0;
    juce::Image differences;
};

PixelComparison comparePixels (const juce::Image& a, const juce::Image& b, const std::vector<juce::Rectangle<int>>& masked, int tolerance)
{
    PixelComparison result;
    result.differences = juce::Image (juce::Image::RGB, a.getWidth(), a.getHeight(), true);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (std::any_of (masked.begin(), masked.end(), [&] (auto area) { return area.contains (x, y); }))
                continue;
            ++result.compared;
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            const auto channelDifference = std::max ({ std::abs (p.getRed() - q.getRed()),
                                                       std::abs (p.getGreen() - q.getGreen()),
                                                       std::abs (p.getBlue() - q.getBlue()) });
            if (channelDifference > tolerance)
            {
                ++result.differing;
                result.differences.setPixelAt (x, y, juce::Colours::white);
            }
        }
    return result;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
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

// A new instance's editor at 100 %, pixel for pixel as the Linux build paints it, but for the level
// meters and for where the two systems draw a text in their own way: at most one pixel in 200
// may be off by more than a small step of colour. Then what changes shows: a setting changed by the
// host, and the meters as sound goes through.
TEST (WindowsEditor, LooksAsTheLinuxEditorDoes)
{
    const juce::File folder { ZEPHIN_RENDER_FOLDER };
    const auto reference = juce::ImageFileFormat::loadFrom (folder.getChildFile ("editor-linux.png"));
    ASSERT_TRUE (reference.isValid()) << "no Linux editor picture in " << folder.getFullPathName();

    auto plugin = vst3checks::loadVst3 (moduleFile);
    ASSERT_NE (plugin, nullptr);
    RepaintTimer repaints;
    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return editor->getScreenBounds().getWidth() == reference.getWidth()
                                         && editor->getScreenBounds().getHeight() == reference.getHeight(); }))
        << editor->getWidth() << " x " << editor->getHeight() << " against " << reference.getWidth() << " x " << reference.getHeight();

    // The meters, in the editor's pixels at 100 %, with a margin.
    const std::vector<juce::Rectangle<int>> meters { { 30, 100, 20, 392 }, { 744, 100, 20, 392 } };
    constexpr auto tolerance = 24;
    PixelComparison comparison;
    juce::Image shown;
    // Once the editor has painted, the pixels match; until then they are the display's black.
    pumpUntil ([&]
               {
                   shown = screenPixels (editor->getScreenBounds());
                   comparison = comparePixels (shown, reference, meters, tolerance);
                   return comparison.differing * 200 <= comparison.compared;
               });
    EXPECT_LE (comparison.differing * 200, comparison.compared)
        << comparison.differing << " of " << comparison.compared << " pixels differ by more than " << tolerance
        << " levels; the Windows editor's picture and where they differ are in " << folder.getFullPathName()
        << (writePng (shown, folder.getChildFile ("editor-windows.png"))
                    && writePng (comparison.differences, folder.getChildFile ("editor-differences.png"))
                ? ""
                : " (could not be written)");

    // A change the host makes shows: the Ignite knob turns on screen.
    auto* ignite = vst3checks::parameterWithId (*plugin, igniteId);
    ASSERT_NE (ignite, nullptr);
    const juce::Rectangle<int> igniteKnob { 297, 188, 197, 199 };
    const auto knobBefore = shown.getClippedImage (igniteKnob).createCopy();
    ignite->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (pumpUntil ([&]
                            {
                                const auto knob = screenPixels (igniteKnob + editor->getScreenPosition());
                                return comparePixels (knob, knobBefore, {}, tolerance).differing > 100;
                            }))
        << "the knob did not turn on screen";

    // Sound through the instance moves the meters on screen.
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> loud (2, 512);
    juce::MidiBuffer midi;
    const juce::Rectangle<int> inputMeter { 30, 100, 20, 392 };
    const auto meterBefore = screenPixels (inputMeter + editor->getScreenPosition());
    EXPECT_TRUE (pumpUntil ([&]
                            {
                                for (int c = 0; c < 2; ++c)
                                    for (int i = 0; i < 512; ++i)
                                        loud.setSample (c, i, (i / 50) % 2 == 0 ? 0.9f : -0.9f);
                                plugin->processBlock (loud, midi);
                                const auto meter = screenPixels (inputMeter + editor->getScreenPosition());
                                return comparePixels (meter, meterBefore, {}, tolerance).differing > 50;
                            }))
        << "the meter did not move on screen";
}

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
    const auto state = vst3checks::stateWithSettings (*plugin, { { "editorSize", 150 } });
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
