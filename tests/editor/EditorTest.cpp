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

// GoogleTest builds a new fixture for every test, so parameter values, sizes and undo steps left
// by one test never reach the next.
struct EditorTest : ::testing::Test
{
    PluginProcessor processor;
    // createEditor() hands over ownership. The editor refers to the processor, so it has to stay
    // declared after it: members are destroyed in reverse order, and the editor must go first.
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };

    // The index must lie between 0 and 18, because getChildComponent() gives null outside the list
    // and the result is dereferenced unchecked. A child of another type makes the cast below
    // throw, which fails the test.
    juce::Component& child (int index) { return *dynamic_cast<PluginEditor&> (*editor).getControlLayer().getChildComponent (index); }
    template <typename Type>
    Type& child (int index) { return dynamic_cast<Type&> (child (index)); }

    // Children back to front: knobs 0-4, undo / delete / load / save buttons, the two meters,
    // the two faders, the bypass button, the preset menu, the oversampling label, the A/B switch,
    // the Match loudness switch, the value read-out.
    BaseKnob& knob (int slot) { return child<BaseKnob> (slot); }
    // Slots 0 to 3 are children 5 to 8. Slot 4 jumps to child 13, since the meters and faders take
    // 9 to 12 in between.
    juce::ImageButton& button (int slot) { return child<juce::ImageButton> (slot < 4 ? 5 + slot : 13); }
    LevelMeter& meter (int slot) { return child<LevelMeter> (9 + slot); }
    Fader& fader (int slot) { return child<Fader> (11 + slot); }

    float plainValue (const char* id) { return processor.treeState.getRawParameterValue (id)->load(); }

    // What the message loop would do between events: the editor's timer and the parameter
    // state's flush into its tree (which feeds the undo history).
    void tick()
    {
        // The returned copy is dropped; only the flush that copyState() does on the way matters.
        // It comes first so that the timer callback already finds the new values in the tree.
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
    // The ratio is that of the design size: 793 / 520 = 1.525.
    EXPECT_DOUBLE_EQ (editor->getConstrainer()->getFixedAspectRatio(), 1.525);
    ASSERT_EQ (editor->getNumChildComponents(), 1);
    ASSERT_EQ (dynamic_cast<PluginEditor&> (*editor).getControlLayer().getNumChildComponents(), 19);

    // Position and size in design pixels, in child order rather than left to right. A child
    // inserted anywhere but at the end shifts this table and the slot helpers of the fixture
    // alike.
    const juce::Rectangle<int> expected[] {
        { 140, 339, 95, 96 }, { 558, 340, 94, 94 }, { 163, 125, 77, 78 }, { 552, 125, 78, 78 }, { 297, 188, 197, 199 }, // knobs
        { 197, 12, 33, 33 }, { 563, 12, 33, 33 }, { 523, 12, 33, 33 }, { 238, 12, 33, 33 },                         // buttons
        { 35, 108, 8, 375 }, { 750, 108, 8, 375 },                                                                     // meters
        { 0, 26, 113, 494 }, { 676, 33, 117, 487 },                                                                    // faders
        { 739, 14, 28, 28 },                                                                                           // bypass
        { 279, 12, 235, 32 },                                                                                          // preset menu
        { 18, 41, 116, 14 },                                                                                           // oversampling
        { 296, 445, 77, 29 }, { 381, 445, 116, 29 },                                                                   // A/B area
    };
    // Stops at 18 of the 19 children: the last one, the value read-out, has no entry in the table.
    for (int i = 0; i < 18; ++i)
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

        // Three quarters of the travel, so a range of -12 to 12 would give 6. The synchronous
        // notification makes the slider's listeners run before setValue() returns, so the
        // parameter can be read on the next line without a message loop.
        slider->setValue (range.start + 0.75 * (range.end - range.start), juce::sendNotificationSync);
        EXPECT_NEAR (plainValue (id), range.start + 0.75f * (range.end - range.start), 0.01f) << id;
    }
}

TEST_F (EditorTest, BypassButtonFollowsTheParameterFromAnywhere)
{
    EXPECT_TRUE (button (4).getClickingTogglesState());
    EXPECT_FALSE (button (0).getClickingTogglesState());
    // First the direction from parameter to button, then from button to parameter.
    zephintest::setPlain (processor, bypassID, 1.0f);
    EXPECT_TRUE (button (4).getToggleState());

    button (4).setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (bypassID), 0.0f);
}

TEST_F (EditorTest, EachDragIsOneUndoStep)
{
    auto& ignite = knob (4);
    ignite.setValue (20.0, juce::sendNotificationSync);
    // The tick has to come before onDragEnd(): until the flush, the new value is not in the tree
    // and the undo history knows nothing of the change. onDragEnd is called by hand because
    // setValue() involves no mouse.
    tick();
    ignite.onDragEnd();
    ignite.setValue (45.0, juce::sendNotificationSync);
    tick();
    ignite.onDragEnd();

    // Takes 45 back to 20. The second undo below reaches 0 only if the tick in between adds no
    // step of its own to the history.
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
    // The meters take over the levels at a tick, not when the processor's fields are written.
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
    // 793 = 61 x 13 and 520 = 40 x 13, so the grid samples 61 x 40 = 2440 pixels evenly over the
    // window.
    for (int y = 0; y < 520; y += 13)
        for (int x = 0; x < 793; x += 13)
        {
            const auto pixel = picture.getPixelAt (x, y);
            // An assertion rather than an expectation, so that a transparent area reports its
            // first pixel instead of hundreds.
            ASSERT_EQ (pixel.getAlpha(), 255) << x << ", " << y;
            colours.insert (pixel.getARGB());
        }
    EXPECT_GT (colours.size(), 100u);
}

namespace
{
PluginEditor& asPluginEditor (juce::AudioProcessorEditor& editor) { return dynamic_cast<PluginEditor&> (editor); }

// Mean difference of the colour channels of two pictures over an area, in levels of 255.
double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    double sum = 0.0;
    // The area must lie inside both pictures: getPixelAt() gives transparent black outside an
    // image, which would count as a difference without any error.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    // Three channels for each pixel, alpha left out: a single pixel that differs by 3, 0 and 6
    // gives 3.0. An empty area would divide zero by zero.
    return sum / (3.0 * area.getWidth() * area.getHeight());
}
} // namespace

TEST_F (EditorTest, EverySizeScalesTheEditorAndEveryChildTogether)
{
    auto& pluginEditor = asPluginEditor (*editor);
    std::vector<juce::Rectangle<int>> designBounds;
    // Read before any size is set, while the editor still has its design size. Covers the children
    // up to the preset menu.
    for (int i = 0; i < 15; ++i)
        designBounds.push_back (child (i).getBounds());

    for (const auto percent : PluginEditor::sizesPercent)
    {
        pluginEditor.setSizePercent (percent);
        const auto scale = (float) percent / 100.0f;
        EXPECT_EQ (pluginEditor.getSizePercent(), percent);
        EXPECT_EQ (editor->getWidth(), juce::roundToInt (793 * scale)) << percent;
        EXPECT_EQ (editor->getHeight(), juce::roundToInt (520 * scale)) << percent;
        for (int i = 0; i < 15; ++i)
        {
            // Converts through every transform between the child and the editor, so it gives what
            // is seen on screen, whichever component carries the scaling. Floats keep the
            // fractions: at 150 % the first knob's y of 339 becomes 508.5.
            const auto shown = editor->getLocalArea (&child (i), child (i).getLocalBounds().toFloat());
            const auto expected = designBounds[(size_t) i].toFloat() * scale;
            EXPECT_NEAR (shown.getX(), expected.getX(), 1.0e-3f) << percent << "% child " << i;
            EXPECT_NEAR (shown.getY(), expected.getY(), 1.0e-3f) << percent << "% child " << i;
            EXPECT_NEAR (shown.getWidth(), expected.getWidth(), 1.0e-3f) << percent << "% child " << i;
            EXPECT_NEAR (shown.getHeight(), expected.getHeight(), 1.0e-3f) << percent << "% child " << i;
        }
    }
}

TEST_F (EditorTest, TheSizeTravelsWithTheStateAndAStateWithoutItOpensAtTheDesignSize)
{
    asPluginEditor (*editor).setSizePercent (150);
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    PluginProcessor reopened;
    reopened.setStateInformation (state.getData(), (int) state.getSize());
    std::unique_ptr<juce::AudioProcessorEditor> reopenedEditor (reopened.createEditor());
    EXPECT_EQ (asPluginEditor (*reopenedEditor).getSizePercent(), 150);
    // 793 x 1.5 = 1189.5, rounded to 1190.
    EXPECT_EQ (reopenedEditor->getWidth(), 1190);

    // A project saved before sizes existed, or one holding a size this version does not offer.
    for (const auto& stored : { juce::var(), juce::var (130), juce::var ("150"), juce::var (1.5e9) })
    {
        PluginProcessor other;
        // The void value stands for a state without the property. The text "150" must be refused
        // although a var would convert it to an offered size, so the type counts as well as the
        // number.
        if (! stored.isVoid())
            other.variableTree.setProperty ("editorSize", stored, nullptr);
        std::unique_ptr<juce::AudioProcessorEditor> otherEditor (other.createEditor());
        EXPECT_EQ (asPluginEditor (*otherEditor).getSizePercent(), 100) << stored.toString();
        EXPECT_EQ (otherEditor->getWidth(), 793);
    }

    // A state restored while the editor is open brings its size along at the next tick.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    // The editor has been at 150 % since the start of the test, so it is moved away first;
    // otherwise the width checked at the end would prove nothing about the restore.
    asPluginEditor (*editor).setSizePercent (75);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    tick();
    EXPECT_EQ (editor->getWidth(), 1190);
}

TEST_F (EditorTest, ALargerSizeIsDrawnFromTheFullResolutionArt)
{
    // Goes together with the 0.37 passed to drawFrame() below: both must name the same knob
    // position.
    zephintest::setPlain (processor, mainID, 37.0f);
    tick();
    // Has to be taken before the resize, as it is the source of the blown-up picture.
    const auto atDesignSize = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    asPluginEditor (*editor).setSizePercent (200);
    const auto atDouble = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (atDouble.getBounds(), juce::Rectangle<int> (0, 0, 1586, 1040));

    // The Ignite knob as the art draws it at twice the design size, over the background.
    ImageSet images;
    Filmstrip ignite (images.igniteKnob);
    // The knob's bounds stay in design pixels inside the control layer, so doubling them gives its
    // place in the large picture: 297, 188, 197 x 199 becomes 594, 376, 394 x 398.
    const auto knobArea = knob (4).getBounds() * 2;
    juce::Image reference (juce::Image::ARGB, 1586, 1040, true);
    {
        // The inner scope ends the Graphics object before the image's pixels are read.
        juce::Graphics g (reference);
        g.fillAll (juce::Colour (0xff0c0c0c));
        g.drawImage (images.getBackground(), reference.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        // Only after the background is drawn, which would otherwise shift too. drawFrame() is
        // given just a size and draws from the origin.
        g.setOrigin (knobArea.getPosition());
        ignite.drawFrame (g, knobArea.getWidth(), knobArea.getHeight(), 0.37f);
    }

    // The design-size picture blown up, for comparison: what a resampled editor would show.
    juce::Image blownUp (juce::Image::ARGB, 1586, 1040, true);
    {
        juce::Graphics g (blownUp);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (atDesignSize, blownUp.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    const auto drawn = meanDifference (atDouble, reference, knobArea);
    const auto resampled = meanDifference (blownUp, reference, knobArea);
    EXPECT_LT (drawn, 1.0);
    // Relative to the first result, so it also shows that the measure can tell the two apart: a
    // drawn difference of 0.5 requires more than 2 for the resampled picture.
    EXPECT_GT (resampled, 4.0 * drawn);
}
