#pragma once
// The editor in a user's hands: shown in a real window under the display, fed pointer, wheel and
// key events through its window as the windowing layer feeds them.
#include <gtest/gtest.h>

#include "Desktop.h"
#include "HostView.h"
#include "ProcessorHelpers.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "widgets/ControlSlider.h"
#include "widgets/ValueReadout.h"


namespace zephintest
{
struct ShownEditor : ::testing::Test
{
    PluginProcessor processor;
    std::unique_ptr<PluginEditor> editor;
    juce::int64 eventTime = juce::Time::currentTimeMillis();

    void SetUp() override
    {
        editor.reset (dynamic_cast<PluginEditor*> (processor.createEditor()));
        // The window's own focus event arrives before the test's.
        ASSERT_TRUE (showFocused (*editor, { 0, 0 })) << "the window never took focus";
        pumpMessages();
    }

    void TearDown() override
    {
        closeShown (editor.get());
        editor.reset();
    }

    juce::ComponentPeer& peer() { return *editor->getPeer(); }
    ostrane::gui::widgets::ControlSlider& control (const char* id)
    {
        return dynamic_cast<ostrane::gui::widgets::ControlSlider&> (*editor->getControlLayer().findChildWithID (id));
    }
    ostrane::gui::widgets::ValueReadout& readout()
    {
        auto& layer = editor->getControlLayer();
        return dynamic_cast<ostrane::gui::widgets::ValueReadout&> (*layer.getChildComponent (layer.getNumChildComponents() - 1));
    }
    float plain (const char* id) { return processor.treeState.getRawParameterValue (id)->load(); }
    juce::String hostText (const char* id) { return processor.treeState.getParameter (id)->getCurrentValueAsText(); }

    // The centre of a control, in the window's coordinates.
    juce::Point<float> centreOf (const char* id) { return centreOf (control (id)); }
    juce::Point<float> centreOf (const juce::Component& child)
    {
        return editor->getLocalPoint (&child, child.getLocalBounds().getCentre()).toFloat();
    }

    // The windowing layer keeps the keyboard's modifiers where the events read them.
    void pointer (juce::Point<float> position, juce::ModifierKeys mods = {})
    {
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        sendPointer (*editor, position, mods, eventTime);
        juce::ModifierKeys::currentModifiers = {};
    }
    void click (juce::Point<float> position, juce::ModifierKeys mods = {})
    {
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        sendClick (*editor, position, mods, juce::ModifierKeys::leftButtonModifier, eventTime);
        juce::ModifierKeys::currentModifiers = {};
    }
    // A vertical drag in steps of a pixel, upward for positive distances.
    void drag (juce::Point<float> from, int pixelsUp, juce::ModifierKeys mods = {})
    {
        const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        pointer (from, held);
        for (int i = 1; i <= std::abs (pixelsUp); ++i)
            pointer (from.translated (0.0f, (float) (pixelsUp > 0 ? -i : i)), held);
        pointer (from.translated (0.0f, (float) -pixelsUp), mods);
    }
    void wheel (juce::Point<float> position, float deltaY, bool smooth, juce::ModifierKeys mods = {})
    {
        eventTime += 1000;
        juce::ModifierKeys::currentModifiers = mods;
        juce::MouseWheelDetails details { 0.0f, deltaY, false, smooth, false };
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, eventTime, details);
        juce::ModifierKeys::currentModifiers = {};
    }
    // A key press, and the messages it posts (a text field acts on Return and Escape that way).
    void key (int keyCode, juce::ModifierKeys mods = {}, juce::juce_wchar character = 0)
    {
        peer().handleKeyPress (juce::KeyPress (keyCode, mods, character));
        pumpMessages();
    }
    void type (const juce::String& text)
    {
        for (auto c : text)
            key ((int) c, {}, c);
    }

    // Focus on a control without changing it.
    void focus (const char* id)
    {
        click (centreOf (id));
        ASSERT_TRUE (control (id).hasKeyboardFocus (false)) << id;
    }

    // What the host's message loop does between events: the parameter state's flush into its
    // tree, which records the undo steps.
    void flush() { processor.treeState.copyState(); }
};
} // namespace zephintest
