// The A/B sets, the linked trims and the instance's switches on a real processor, without an
// editor: what the host is told, the undo steps, and the state they travel in.
#include <gtest/gtest.h>

#include "HostView.h"
#include "ProcessorHelpers.h"
#include "plugin/AbComparison.h"
#include "plugin/LinkedTrims.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "plugin/SettingFlags.h"
#include "plugin/UndoSteps.h"
#include "presets/MenuBox.h"

#include <map>
#include <optional>

namespace
{
using Set = AbComparison::Set;
using zephintest::decoded;
using zephintest::Events;
using zephintest::oneGesture;
using zephintest::plain;
using zephintest::savedState;

// What the host hears, and whether it is told that the instance's own state changed.
struct HostEars : zephintest::HostView, zephintest::InstanceChanges
{
    // Both bases start listening to the same processor as soon as this is built, so whatever is
    // set up before that goes unheard.
    explicit HostEars (PluginProcessor& p) : HostView (p), InstanceChanges (p) {}
    bool instanceChanged() const { return instanceChanges > 0; }
};

// GoogleTest builds a new fixture for each test, so every test starts with its own processor,
// default values and an empty undo history.
struct ComparisonTest : ::testing::Test
{
    PluginProcessor processor;
    // Declared after the processor because it is built from it; members are destroyed in reverse
    // order, so it also goes first.
    AbComparison sets { processor };

    // A missing property gives a void var, which is how a set without a preset name shows up in
    // the comparisons.
    juce::var preset() { return processor.variableTree.getProperty (lumbrel::gui::MenuBox::currentPresetProperty); }
};
} // namespace

// A user's steps through A/B, each with what the host hears and the undo step it makes.
TEST_F (ComparisonTest, EachStepIsHeardAsAUsersAndUndoneInOneStep)
{
    // One row of the script: an action, then everything that must hold once it has run.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        // Keyed by parameter ID, with events in the order they came. A parameter missing here must
        // not be heard at all, since the whole map is compared.
        std::map<std::string, Events> heard;
        Set active;
        float heat, input;
        const char* preset; // the active set's; null for none
        const char* undoName;
        bool changesSets; // and so the instance, for the host
    };
    // Builds an action that moves one parameter as a drag in the editor would: begin, value, end,
    // then a closed undo step named after the parameter. That name is what the rows expect as
    // "Heat" or "Input".
    const auto userSets = [this] (const char* id, float value)
    {
        // The ID and value are captured by copy because the returned function runs after this call
        // has ended.
        return [this, id, value]
        {
            auto* parameter = processor.treeState.getParameter (id);
            parameter->beginChangeGesture();
            // Hosts and parameters exchange values from 0 to 1, so the plain value is converted
            // first.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            parameter->endChangeGesture();
            // Closing the step here keeps the next change out of it, so that one undo takes back
            // one gesture.
            undoSteps::close (processor.treeState, parameter->getName (64));
        };
    };
    // The rows run in order on one processor, each starting from what the last one left, so a row
    // can't be moved or dropped alone. A user's change, a switch or a copy reaches the host as
    // full gestures, while undo and redo send bare values. After an undo the expected name is that
    // of the step below: undoing the first "A/B" after Input was moved shows "Input" again.
    const Step steps[] {
        { "Heat 10 and a preset name on A", [&]
          {
              userSets (clipDrive1ID, 10.0f)();
              // Passing no undo manager keeps the name out of the undo history, so the latest step
              // is still "Heat".
              processor.variableTree.setProperty (lumbrel::gui::MenuBox::currentPresetProperty, "HOT TAPE", nullptr);
          },
          { { clipDrive1ID, oneGesture } }, Set::a, 10.0f, 0.0f, "HOT TAPE", "Heat", false },
        { "the first switch: B is a copy of A", [&] { sets.switchSets(); }, {}, Set::b, 10.0f, 0.0f, "HOT TAPE", "A/B", true },
        { "Heat 25 and Input 3 on B", [&]
          {
              // Two gestures make two undo steps, and the row expects the name of the later one,
              // "Input".
              userSets (clipDrive1ID, 25.0f)();
              userSets (inputID, 3.0f)();
              processor.variableTree.removeProperty (lumbrel::gui::MenuBox::currentPresetProperty, nullptr);
          },
          { { clipDrive1ID, oneGesture }, { inputID, oneGesture } }, Set::b, 25.0f, 3.0f, nullptr, "Input", false },
        { "back to A", [&] { sets.switchSets(); }, { { clipDrive1ID, oneGesture }, { inputID, oneGesture } }, Set::a, 10.0f, 0.0f,
          "HOT TAPE", "A/B", true },
        { "undo: B again", [&] { processor.undoManager.undo(); }, { { clipDrive1ID, { "value" } }, { inputID, { "value" } } }, Set::b,
          25.0f, 3.0f, nullptr, "Input", false },
        { "redo: A again", [&] { processor.undoManager.redo(); }, { { clipDrive1ID, { "value" } }, { inputID, { "value" } } }, Set::a,
          10.0f, 0.0f, "HOT TAPE", "A/B", false },
        { "copy B to A, A active: A takes B's values", [&] { sets.copy (Set::b, Set::a); },
          { { clipDrive1ID, oneGesture }, { inputID, oneGesture } }, Set::a, 25.0f, 3.0f, nullptr, "Copy B to A", true },
        { "undo the copy", [&] { processor.undoManager.undo(); }, { { clipDrive1ID, { "value" } }, { inputID, { "value" } } }, Set::a,
          10.0f, 0.0f, "HOT TAPE", "A/B", false },
        { "copy A to B, A active: nothing heard", [&] { sets.copy (Set::a, Set::b); }, {}, Set::a, 10.0f, 0.0f, "HOT TAPE", "Copy A to B", true },
        { "to B, now A's copy", [&] { sets.switchSets(); }, {}, Set::b, 10.0f, 0.0f, "HOT TAPE", "A/B", true },
        { "Heat 0 on B, then copy A to B from B", [&]
          {
              // Heat goes from 10 to 0 by hand and back to 10 by the copy, so the host hears two
              // whole gestures in this one row.
              userSets (clipDrive1ID, 0.0f)();
              sets.copy (Set::a, Set::b);
          },
          { { clipDrive1ID, { "begin", "value", "end", "begin", "value", "end" } } }, Set::b, 10.0f, 0.0f, "HOT TAPE", "Copy A to B", true },
        { "a copy onto itself does nothing", [&] { sets.copy (Set::b, Set::b); }, {}, Set::b, 10.0f, 0.0f, "HOT TAPE", "Copy A to B", false },
    };

    for (const auto& step : steps)
    {
        // New listeners for each row, so the events and the instance flag cover this step only.
        HostEars host (processor);
        step.act();
        // Compares the whole map, so an unexpected event on any parameter the listener records
        // fails the row too.
        EXPECT_EQ (host.byParameter, step.heard) << step.what;
        EXPECT_EQ (sets.getActive(), step.active) << step.what;
        EXPECT_FLOAT_EQ (plain (processor, clipDrive1ID), step.heat) << step.what;
        EXPECT_FLOAT_EQ (plain (processor, inputID), step.input) << step.what;
        // A row with no preset name expects a void var, not an empty string.
        EXPECT_EQ (preset(), step.preset != nullptr ? juce::var (step.preset) : juce::var()) << step.what;
        EXPECT_EQ (processor.undoManager.getUndoDescription(), step.undoName) << step.what;
        // The undo and redo rows expect false here, although they do move values or the active
        // set.
        EXPECT_EQ (host.instanceChanged(), step.changesSets) << step.what;
    }
}

// Until the first switch or a real difference there is no second set to store, and the saved state
// must show no trace of one.
TEST_F (ComparisonTest, AStateWithoutASetIsSavedAsEverAndBIsACopyOfA)
{
    zephintest::setPlain (processor, mainID, 40.0f);
    // The child that holds the waiting set must not exist before the first switch.
    EXPECT_FALSE (processor.variableTree.getChildWithName (AbComparison::waitingSetType).isValid());
    const auto before = savedState (processor);
    EXPECT_EQ (sets.getActive(), Set::a);
    // Nothing to copy between a set and its copy: no step, no change.
    EXPECT_FALSE (sets.setsDiffer());
    // The full list of step names is kept, so an extra step would be noticed even if it had the
    // same name as the last one.
    const auto steps = processor.undoManager.getUndoDescriptions();
    // Both directions are tried, as either set could be the target.
    for (const auto& [from, to] : { std::pair { Set::a, Set::b }, std::pair { Set::b, Set::a } })
        sets.copy (from, to);
    EXPECT_EQ (processor.undoManager.getUndoDescriptions(), steps);
    EXPECT_EQ (savedState (processor), before);

    // Switching to the copy changes no value; undoing it gives the same state to the byte.
    sets.switchSets();
    EXPECT_EQ (sets.getActive(), Set::b);
    EXPECT_FLOAT_EQ (plain (processor, mainID), 40.0f);
    EXPECT_FALSE (sets.setsDiffer());
    // Moving away from 40 and back shows that the comparison looks at current values, not at
    // whether something was ever touched.
    zephintest::setPlain (processor, mainID, 41.0f);
    EXPECT_TRUE (sets.setsDiffer());
    zephintest::setPlain (processor, mainID, 40.0f);
    // A single undo must take back the switch itself, even after the two direct changes above.
    processor.undoManager.undo();
    EXPECT_EQ (sets.getActive(), Set::a);
    EXPECT_EQ (savedState (processor), before);
}

// Saved with B active, a session reopens on B and flips back to the same A; saved again without
// a switch, it keeps both.
TEST_F (ComparisonTest, TheWaitingSetTravelsThroughASaveAndReload)
{
    // The two sets differ in Heat and in Bypass: A holds 7 with Bypass on, B holds 21 with Bypass
    // off. Neither set can then be mistaken for the other after loading.
    zephintest::setPlain (processor, clipDrive1ID, 7.0f);
    zephintest::setPlain (processor, bypassID, 1.0f);
    sets.switchSets();
    zephintest::setPlain (processor, clipDrive1ID, 21.0f);
    zephintest::setPlain (processor, bypassID, 0.0f);
    processor.variableTree.setProperty (settingFlags::linkTrims, true, nullptr);

    auto state = savedState (processor);
    // The first pass only loads and saves again; the second loads that copy and then switches. A
    // has therefore been through two saves without ever being active in between.
    for (int reload = 0; reload < 2; ++reload)
    {
        PluginProcessor reopened;
        reopened.setStateInformation (state.getData(), (int) state.getSize());
        // Built after the state is restored, so it has to find the active and the waiting set in
        // the loaded state.
        AbComparison reopenedSets (reopened);
        EXPECT_EQ (reopenedSets.getActive(), Set::b) << reload;
        EXPECT_FLOAT_EQ (plain (reopened, clipDrive1ID), 21.0f) << reload;
        EXPECT_TRUE (settingFlags::isOn (reopened.variableTree, settingFlags::linkTrims));
        // Saved before any switch, so that the next pass gets B active and A waiting.
        state = savedState (reopened);
        if (reload == 1)
        {
            reopenedSets.switchSets();
            EXPECT_EQ (reopenedSets.getActive(), Set::a);
            EXPECT_FLOAT_EQ (plain (reopened, clipDrive1ID), 7.0f);
            // Bypass comes back with A, so it belongs to the set like any other parameter here.
            EXPECT_FLOAT_EQ (plain (reopened, bypassID), 1.0f);
        }
    }
}

// A damaged or foreign waiting set counts as none: B is A, and the rest of the state loads.
TEST_F (ComparisonTest, ADamagedOrForeignWaitingSetLoadsAsBEqualToA)
{
    zephintest::setPlain (processor, clipDrive1ID, 5.0f);
    sets.switchSets();
    zephintest::setPlain (processor, clipDrive1ID, 15.0f);
    sets.switchSets(); // A active: Heat 5; B waits with Heat 15
    processor.variableTree.setProperty ("editorSize", 150, nullptr);
    processor.variableTree.setProperty (lumbrel::gui::MenuBox::currentPresetProperty, "HOT AIR", nullptr);
    // The good state as a tree, from which each case makes its own damaged version.
    const auto good = decoded (savedState (processor));
    // Stops here if the child is missing, as the cases below would otherwise damage nothing and
    // prove nothing.
    ASSERT_TRUE (good.getChildWithName ("Variables").getChildWithName (AbComparison::waitingSetType).isValid());

    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> damage;
        bool savesAsItCame = true; // saved again untouched, the state is the damaged one
    };
    // The first three cases spoil the letter naming the set, the next four spoil a single value,
    // and the last replaces the contents altogether. One bad value is enough to reject the whole
    // set.
    const Case cases[] {
        { "no letter", [] (juce::ValueTree& set) { set.removeProperty ("set", nullptr); } },
        { "a letter that is neither", [] (juce::ValueTree& set) { set.setProperty ("set", "C", nullptr); } },
        { "a letter that is a number", [] (juce::ValueTree& set) { set.setProperty ("set", 1, nullptr); } },
        { "a value missing", [] (juce::ValueTree& set) { set.removeProperty (clipDrive1ID, nullptr); } },
        { "a value that is text", [] (juce::ValueTree& set) { set.setProperty (clipDrive1ID, "hot", nullptr); } },
        { "a value that is not a number", [] (juce::ValueTree& set) { set.setProperty (clipDrive1ID, std::nan (""), nullptr); }, false },
        { "an infinite value", [] (juce::ValueTree& set) { set.setProperty (inputID, HUGE_VAL, nullptr); } },
        { "another program's set", [] (juce::ValueTree& set) { set.removeAllProperties (nullptr); set.setProperty ("slot", 2, nullptr); } },
    };
    for (const auto& c : cases)
    {
        // A ValueTree is a handle to shared data, so without a deep copy each case would add its
        // damage to the ones before.
        auto tree = good.createCopy();
        // This handle shares its data with the tree, so damaging it changes the tree written out
        // below.
        auto set = tree.getChildWithName ("Variables").getChildWithName (AbComparison::waitingSetType);
        c.damage (set);
        juce::MemoryOutputStream damaged;
        tree.writeToStream (damaged);

        PluginProcessor reopened;
        reopened.setStateInformation (damaged.getData(), (int) damaged.getDataSize());
        AbComparison reopenedSets (reopened);
        // The good state was saved with A active, so Heat 5 is A's own value and must survive
        // whatever happened to the waiting set.
        EXPECT_EQ (reopenedSets.getActive(), Set::a) << c.what;
        EXPECT_FLOAT_EQ (plain (reopened, clipDrive1ID), 5.0f) << c.what;
        EXPECT_EQ ((int) reopened.variableTree["editorSize"], 150) << c.what;
        EXPECT_EQ (reopened.variableTree[lumbrel::gui::MenuBox::currentPresetProperty].toString(), "HOT AIR") << c.what;

        // Saved again untouched, the state is as it came (but for a value that is not a number,
        // which every restore drops); the first switch replaces the child with A.
        if (c.savesAsItCame)
        {
            // Compared byte by byte: loading alone must neither repair nor remove the damaged
            // child.
            EXPECT_EQ (savedState (reopened), juce::MemoryBlock (damaged.getData(), damaged.getDataSize())) << c.what;
        }
        reopenedSets.switchSets();
        EXPECT_EQ (reopenedSets.getActive(), Set::b) << c.what;
        // Heat stays at 5. A reading of 15 would mean that values from the rejected set had been
        // used after all.
        EXPECT_FLOAT_EQ (plain (reopened, clipDrive1ID), 5.0f) << c.what;
        reopenedSets.switchSets();
        EXPECT_FLOAT_EQ (plain (reopened, clipDrive1ID), 5.0f) << c.what;
    }
}

// A juce::var holding 1, 1.0 or "true" converts to true as a bool, so these cases show that the
// stored type is checked as well as the value.
TEST (SettingFlags, OnlyABoolThatIsTrueIsOn)
{
    const std::pair<juce::var, bool> cases[] {
        { juce::var(), false }, { true, true }, { false, false }, { 1, false }, { "true", false }, { 1.0, false },
    };
    for (const auto& [stored, on] : cases)
    {
        juce::ValueTree settings ("Variables");
        // For the void case the property is left out altogether, which stands for a state that has
        // never stored the switch.
        if (! stored.isVoid())
            settings.setProperty (settingFlags::matchLoudness, stored, nullptr);
        EXPECT_EQ (settingFlags::isOn (settings, settingFlags::matchLoudness), on) << stored.toString();
    }
}

TEST (SettingFlags, ASwitchIsOneNamedUndoStepAndChangesTheInstance)
{
    PluginProcessor processor;
    const auto before = savedState (processor);
    // Both flags use the same processor; each pass undoes its own step, so the next starts with an
    // empty history.
    for (const auto* flag : { &settingFlags::matchLoudness, &settingFlags::linkTrims })
    {
        HostEars host (processor);
        settingFlags::set (processor, *flag, true, "Switch");
        EXPECT_TRUE (settingFlags::isOn (processor.variableTree, *flag));
        EXPECT_TRUE (host.instanceChanged());
        EXPECT_EQ (processor.undoManager.getUndoDescription(), "Switch");
        // The switches are not parameters, so the host hears of the instance change but of no
        // parameter.
        EXPECT_TRUE (host.byParameter.empty());
        processor.undoManager.undo();
        EXPECT_FALSE (settingFlags::isOn (processor.variableTree, *flag));
        // Nothing is left to undo after one undo, which proves the switch made exactly one step.
        EXPECT_FALSE (processor.undoManager.canUndo());
    }
    // With both switches undone, the saved bytes must match those from before either was touched.
    EXPECT_EQ (savedState (processor), before);
}

// Output follows a user's Input gesture the other way, from where both were when it began, held
// at Output's ends, as a gesture of its own.
TEST (LinkedTrims, OutputFollowsInputTheOtherWayWithinItsRange)
{
    // One gesture on Input and where it must leave Output, in the parameters' plain units.
    struct Case
    {
        float input, output;             // at the gesture's start
        std::vector<float> inputMoves;   // Input's values during the gesture
        bool linked;
        float outputAfter;
        bool followed;
    };
    // Output is its start value minus Input's total move, held to -30 and 20. Input from -10 to
    // -30 would take Output from 5 to 25, so it stops at 20. With Output starting at -25, Input at
    // 10 asks for -35 and gets -30; Input back at 2 gives -25 - 2 = -27. Counting from the held
    // value would give -22 instead.
    const Case cases[] {
        { 0.0f, 0.0f, { 6.0f }, true, -6.0f, true },
        { 0.0f, 0.0f, { 2.0f, 4.5f, 3.0f }, true, -3.0f, true },
        { -10.0f, 5.0f, { -30.0f }, true, 20.0f, true },            // up to Output's top
        { 0.0f, -25.0f, { 10.0f }, true, -30.0f, true },            // held at its bottom
        { 0.0f, -25.0f, { 10.0f, 2.0f }, true, -27.0f, true },      // and back from it
        { 0.0f, -30.0f, { 10.0f }, true, -30.0f, false },           // already there: nothing moves
        { 0.0f, 0.0f, { 6.0f }, false, 0.0f, false },               // not linked
        { 3.0f, 1.0f, { 3.0f }, true, 1.0f, false },                // no move
    };
    for (const auto& c : cases)
    {
        PluginProcessor processor;
        auto& input = *processor.treeState.getParameter (inputID);
        auto& output = *processor.treeState.getParameter (outputID);
        // Both start values are set before the listener exists, so they don't count as events of
        // the gesture.
        zephintest::setPlain (processor, inputID, c.input);
        zephintest::setPlain (processor, outputID, c.output);
        LinkedTrims trims (input, output);

        HostEars host (processor);
        trims.inputGestureStarted (c.linked);
        for (const auto move : c.inputMoves)
        {
            // Input is changed first and the trims are told afterwards, since inputMoved takes no
            // value of its own.
            input.setValueNotifyingHost (input.convertTo0to1 (move));
            trims.inputMoved();
        }
        // The result tells whether Output really moved: it is false when unlinked, when Input
        // stayed put and when Output was already at its end.
        EXPECT_EQ (trims.inputGestureEnded(), c.followed);
        EXPECT_FLOAT_EQ (plain (processor, outputID), c.outputAfter) << c.input << " " << c.output;
        // Even the case with three moves expects a single gesture on Output. Looking up a
        // parameter that was not heard adds an empty entry, which equals the empty Events.
        EXPECT_EQ (host.byParameter[outputID], c.followed ? oneGesture : Events {}) << c.input << " " << c.output;

        // Host automation of Input, outside a gesture, leaves Output alone.
        input.setValueNotifyingHost (input.convertTo0to1 (-12.0f));
        // The gesture has ended, so this call must do nothing. In the first case, following from
        // the old start would put Output at 12 instead of leaving it at -6.
        trims.inputMoved();
        EXPECT_FLOAT_EQ (plain (processor, outputID), c.outputAfter);
    }
}
