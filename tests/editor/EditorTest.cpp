// The real editor, built on a real processor and painted off screen.
#include <gtest/gtest.h>

#include <set>

#include "ProcessorHelpers.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "widgets/FilmstripSliders.h"
#include "widgets/LevelMeter.h"

namespace
{
using namespace ostrane::gui::widgets;

struct EditorTest : ::testing::Test
{
    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };

    juce::Component& child (int index) { return *editor->getChildComponent (index); }
    template <typename Type>
    Type& child (int index) { return dynamic_cast<Type&> (child (index)); }

    // Children back to front: knobs 0-4, undo / delete / load / save buttons, the two meters,
    // the two faders, the bypass button, the preset menu.
    BaseKnob& knob (int slot) { return child<BaseKnob> (slot); }
    juce::ImageButton& button (int slot) { return child<juce::ImageButton> (slot < 4 ? 5 + slot : 13); }
    LevelMeter& meter (int slot) { return child<LevelMeter> (9 + slot); }
    Fader& fader (int slot) { return child<Fader> (11 + slot); }

    float plainValue (const char* id) { return processor.treeState.getRawParameterValue (id)->load(); }

    // What the message loop would do between events: the editor's timer and the parameter
    // state's flush into its tree (which feeds the undo history).
    void tick()
    {
        processor.treeState.copyState();
        dynamic_cast<juce::Timer&> (*editor).timerCallback();
    }
};
} // namespace

TEST_F (EditorTest, HasTheFixedSizeAndTheChildBoundsOfTheLayout)
{
    EXPECT_EQ (editor->getWidth(), 793);
    EXPECT_EQ (editor->getHeight(), 520);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_DOUBLE_EQ (editor->getConstrainer()->getFixedAspectRatio(), 1.525);
    ASSERT_EQ (editor->getNumChildComponents(), 15);

    const juce::Rectangle<int> expected[] {
        { 140, 339, 95, 96 }, { 558, 340, 94, 94 }, { 163, 125, 77, 78 }, { 552, 125, 78, 78 }, { 297, 188, 197, 199 }, // knobs
        { 197, 12, 33, 33 }, { 563, 12, 33, 33 }, { 523, 12, 33, 33 }, { 238, 12, 33, 33 },                         // buttons
        { 35, 108, 8, 375 }, { 750, 108, 8, 375 },                                                                     // meters
        { 0, 26, 113, 494 }, { 676, 33, 117, 487 },                                                                    // faders
        { 739, 14, 28, 28 },                                                                                           // bypass
        { 279, 12, 235, 32 },                                                                                          // preset menu
    };
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (child (i).getBounds(), expected[i]) << "child " << i;
    EXPECT_EQ (meter (0).barWidth, 7.5f);
    EXPECT_EQ (meter (1).barWidth, 7.75f);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ (knob (slot).filmstripIndex, slot);
    EXPECT_EQ (fader (1).filmstripIndex, 1);
    EXPECT_EQ (fader (0).getSliderStyle(), juce::Slider::RotaryVerticalDrag);
}

TEST_F (EditorTest, ControlsAreBoundToTheirParametersWithDoubleClickToDefault)
{
    const std::pair<juce::Slider*, const char*> bindings[] {
        { &knob (0), bodyID }, { &knob (1), air1ID }, { &knob (2), clipDrive1ID }, { &knob (3), punchID }, { &knob (4), mainID },
        { &fader (0), inputID }, { &fader (1), outputID },
    };
    for (const auto& [slider, id] : bindings)
    {
        const auto range = processor.treeState.getParameter (id)->getNormalisableRange();
        EXPECT_EQ (slider->getMinimum(), range.start) << id;
        EXPECT_EQ (slider->getMaximum(), range.end) << id;
        EXPECT_TRUE (slider->isDoubleClickReturnEnabled()) << id;
        EXPECT_EQ (slider->getDoubleClickReturnValue(), 0.0) << id;

        slider->setValue (range.start + 0.75 * (range.end - range.start), juce::sendNotificationSync);
        EXPECT_NEAR (plainValue (id), range.start + 0.75f * (range.end - range.start), 0.01f) << id;
    }
}

TEST_F (EditorTest, BypassButtonFollowsTheParameterFromAnywhere)
{
    EXPECT_TRUE (button (4).getClickingTogglesState());
    EXPECT_FALSE (button (0).getClickingTogglesState());
    zephintest::setPlain (processor, bypassID, 1.0f);
    EXPECT_TRUE (button (4).getToggleState());

    button (4).setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (bypassID), 0.0f);
}

TEST_F (EditorTest, EachDragIsOneUndoStep)
{
    auto& ignite = knob (4);
    ignite.setValue (20.0, juce::sendNotificationSync);
    tick();
    ignite.onDragEnd();
    ignite.setValue (45.0, juce::sendNotificationSync);
    tick();
    ignite.onDragEnd();

    button (0).onClick();
    tick();
    EXPECT_NEAR (plainValue (mainID), 20.0f, 1.0e-4f);
    button (0).onClick(); // back before the first drag
    tick();
    EXPECT_EQ (plainValue (mainID), 0.0f);
    button (0).onClick(); // nothing left: nothing happens
    EXPECT_EQ (plainValue (mainID), 0.0f);
}

TEST_F (EditorTest, MetersShowTheProcessorsLevelsClampedToTheirRange)
{
    processor.inputLevel = 0.4f;
    processor.outputLevel = 1.3f;
    tick();
    EXPECT_EQ (meter (0).level, 0.4f);
    EXPECT_EQ (meter (1).level, 1.0f);
    processor.inputLevel = -0.5f;
    tick();
    EXPECT_EQ (meter (0).level, 0.0f);
}

TEST_F (EditorTest, PaintsTheWholeWindow)
{
    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (picture.getWidth(), 793);
    ASSERT_EQ (picture.getHeight(), 520);
    // Opaque everywhere, and more than a flat fill.
    std::set<juce::uint32> colours;
    for (int y = 0; y < 520; y += 13)
        for (int x = 0; x < 793; x += 13)
        {
            const auto pixel = picture.getPixelAt (x, y);
            ASSERT_EQ (pixel.getAlpha(), 255) << x << ", " << y;
            colours.insert (pixel.getARGB());
        }
    EXPECT_GT (colours.size(), 100u);
}
