// A/B, the linked trims and redo in a user's hands: the real editor in a window under the
// display, driven by clicks, keys, typed values and its right-click menu, with what the host
// hears and the undo steps each gives.
#include "ShownEditor.h"
#include "plugin/ParameterIds.h"
#include "plugin/SettingFlags.h"

namespace
{
using zephintest::Events;
using zephintest::HostView;
using zephintest::oneGesture;
// A click that gives a control the keyboard is a gesture without a change; the typed value
// follows as a gesture of its own.
const Events focusedThenTyped { "begin", "end", "begin", "value", "end" };

// Drives the real editor through A/B switching, linked trims, preset choices, undo and redo, and
// checks after each action what the host heard and what the controls and menu show. The fixture
// turns compound user actions, such as typing a value or choosing a menu item, into single calls
// that the tests chain. Controls are mostly worked by synthetic clicks and keys, while menu items
// run their actions directly. Order matters in the tests, because each action starts from the
// values and undo history that the one before it left. The last test builds its own window, to
// check keys that arrive while no control has the focus.
struct ComparedEditor : zephintest::ShownEditor
{
    // The background menu's top-level items, as text with "(...)" around a greyed one and
    // "[...]" around a ticked one.
    juce::String menuItemShown (const juce::String& startingWith)
    {
        // The menu is built afresh on each call, so its texts, ticks and greying describe the
        // editor at this moment.
        const auto menu = editor->createBackgroundMenu();
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
        {
            const auto& shown = item.getItem();
            // The first item with this prefix wins, so "Undo" finds both the bare "Undo" and "Undo
            // Heat". Greying is tested before the tick, so an item that is both shows round
            // brackets only.
            if (shown.text.startsWith (startingWith))
                return ! shown.isEnabled ? "(" + shown.text + ")" : (shown.isTicked ? "[" + shown.text + "]" : shown.text);
        }
        // No match gives an empty string, which differs from each text the tests expect.
        return {};
    }
    void choose (const juce::String& text)
    {
        // The item's action is called directly, without opening the menu on screen. The local menu
        // has to outlive the loop, as the iterator walks its items.
        const auto menu = editor->createBackgroundMenu();
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            if (item.getItem().text == text && item.getItem().isEnabled)
                return item.getItem().action();
        // Reached when the exact text is absent or its item is greyed out. The failure is not
        // fatal, so the test goes on and its later checks report the state as it is.
        ADD_FAILURE() << "no item " << text;
    }
    void typeInto (const char* id, const juce::String& text)
    {
        // Return on the focused control opens its text entry with the old text selected, so one
        // backspace empties it. The second Return commits what was typed.
        focus (id);
        key (juce::KeyPress::returnKey);
        key (juce::KeyPress::backspaceKey);
        type (text);
        key (juce::KeyPress::returnKey);
    }
    void chooseEntry (const juce::String& name)
    {
        auto& box = editor->getMenuBox().getPresetBox();
        const auto& list = editor->getMenuBox().getPresetList();
        // Box ids are the list index plus one, because a JUCE combo box keeps id 0 for "nothing
        // selected". The synchronous notification runs the box's listeners before the call
        // returns.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name)
                box.setSelectedId ((int) i + 1, juce::sendNotificationSync);
        // Lets work that the choice posted to the message queue finish before the caller looks at
        // the result.
        pumpMessages();
    }
    std::vector<float> allPlain()
    {
        std::vector<float> values;
        // getValue gives the normalised 0 to 1 value, not dB or another unit, so these lists are
        // only good for comparing with each other. Their order is the processor's parameter order.
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }
    void clickAb() { click (centreOf (editor->getAbSwitch())); }
    void clickMatch() { click (centreOf (editor->getMatchToggle())); }
    // The undo button is found by its position among the control layer's children, so adding or
    // reordering children there means changing this index.
    void clickUndoButton() { click (centreOf (*editor->getControlLayer().getChildComponent (5))); }
    juce::String letterShown() { return editor->getAbSwitch().showsB() ? "B" : "A"; }
};

TEST_F (ComparedEditor, EachStepGivesTheHostItsGesturesAndTheUndoHistoryOneNamedStep)
{
    using Mods = juce::ModifierKeys;
    // JUCE's command modifier is Ctrl on Linux and Windows and Cmd on macOS.
    const auto command = Mods (Mods::commandModifier);
    struct Step
    {
        const char* what;
        std::function<void (ComparedEditor&)> act;
        // Compared as a whole map: a parameter that sent events without being listed here fails
        // the step, and an empty map means the host must hear nothing.
        std::map<std::string, Events> heard;
        // Only the parameters listed are checked, in their own units such as dB.
        std::vector<std::pair<const char*, float>> values;
        const char* letter;
        bool matched;
        // Written as menuItemShown gives it, so "(Redo)" means that there is nothing to redo.
        const char* undoItem;
        const char* redoItem;
    };
    // The steps form one continuous session, so inserting or moving one changes what the later
    // ones start from. With Output at -29, raising Input from 0 to 10 asks for -39 and is held at
    // -30. Lowering Input to 4 then moves Output up by 6 from that held value, to -24. A click on
    // A/B sends a gesture for just the parameters whose values differ, while undo and redo send a
    // bare value with no begin or end.
    const Step steps[] {
        { "Heat typed: 12", [] (ComparedEditor& e) { e.typeInto (clipDrive1ID, "12"); }, { { clipDrive1ID, focusedThenTyped } },
          { { clipDrive1ID, 12.0f } }, "A", false, "Undo Heat", "(Redo)" },
        { "the menu links the trims", [] (ComparedEditor& e) { e.choose ("Link Input and Output"); }, {}, {}, "A", false,
          "Undo Link Input and Output", "(Redo)" },
        { "Input typed: 6", [] (ComparedEditor& e) { e.typeInto (inputID, "6"); },
          { { inputID, focusedThenTyped }, { outputID, oneGesture } }, { { inputID, 6.0f }, { outputID, -6.0f } }, "A", false,
          "Undo Input and Output", "(Redo)" },
        { "a wheel notch down on Input", [] (ComparedEditor& e) { e.wheel (e.centreOf (inputID), -0.2f, false); },
          { { inputID, oneGesture }, { outputID, oneGesture } }, { { inputID, 5.5f }, { outputID, -5.5f } }, "A", false,
          "Undo Input and Output", "(Redo)" },
        { "Ctrl-click on Input: its default", [command] (ComparedEditor& e) { e.click (e.centreOf (inputID), command); },
          { { inputID, oneGesture }, { outputID, oneGesture } }, { { inputID, 0.0f }, { outputID, 0.0f } }, "A", false,
          "Undo Input and Output", "(Redo)" },
        { "Output alone moves alone", [] (ComparedEditor& e) { e.wheel (e.centreOf (outputID), 0.2f, false); },
          { { outputID, oneGesture } }, { { inputID, 0.0f }, { outputID, 0.5f } }, "A", false, "Undo Output", "(Redo)" },
        { "Output typed: -29", [] (ComparedEditor& e) { e.typeInto (outputID, "-29"); }, { { outputID, focusedThenTyped } },
          { { outputID, -29.0f } }, "A", false, "Undo Output", "(Redo)" },
        { "Input typed: 10, Output held at its end", [] (ComparedEditor& e) { e.typeInto (inputID, "10"); },
          { { inputID, focusedThenTyped }, { outputID, oneGesture } }, { { inputID, 10.0f }, { outputID, -30.0f } }, "A", false,
          "Undo Input and Output", "(Redo)" },
        { "Input typed: 4", [] (ComparedEditor& e) { e.typeInto (inputID, "4"); },
          { { inputID, focusedThenTyped }, { outputID, oneGesture } }, { { inputID, 4.0f }, { outputID, -24.0f } }, "A", false,
          "Undo Input and Output", "(Redo)" },
        { "A/B clicked: B, a copy of A", [] (ComparedEditor& e) { e.clickAb(); }, {},
          { { clipDrive1ID, 12.0f }, { inputID, 4.0f }, { outputID, -24.0f } }, "B", false, "Undo A/B", "(Redo)" },
        { "a wheel notch up on Heat, on B", [] (ComparedEditor& e) { e.wheel (e.centreOf (clipDrive1ID), 0.2f, false); },
          { { clipDrive1ID, oneGesture } }, { { clipDrive1ID, 12.5f } }, "B", false, "Undo Heat", "(Redo)" },
        { "A/B clicked: A", [] (ComparedEditor& e) { e.clickAb(); }, { { clipDrive1ID, oneGesture } }, { { clipDrive1ID, 12.0f } }, "A",
          false, "Undo A/B", "(Redo)" },
        { "Ctrl+Z: B", [command] (ComparedEditor& e) { e.key ('z', command); }, { { clipDrive1ID, { "value" } } },
          { { clipDrive1ID, 12.5f } }, "B", false, "Undo Heat", "Redo A/B" },
        { "Ctrl+Shift+Z: A", [command] (ComparedEditor& e) { e.key ('z', command.withFlags (Mods::shiftModifier)); },
          { { clipDrive1ID, { "value" } } }, { { clipDrive1ID, 12.0f } }, "A", false, "Undo A/B", "(Redo)" },
        { "the undo button: B", [] (ComparedEditor& e) { e.clickUndoButton(); }, { { clipDrive1ID, { "value" } } },
          { { clipDrive1ID, 12.5f } }, "B", false, "Undo Heat", "Redo A/B" },
        { "Ctrl+Y: A", [command] (ComparedEditor& e) { e.key ('y', command); }, { { clipDrive1ID, { "value" } } },
          { { clipDrive1ID, 12.0f } }, "A", false, "Undo A/B", "(Redo)" },
        { "the menu's Undo A/B: B", [] (ComparedEditor& e) { e.choose ("Undo A/B"); }, { { clipDrive1ID, { "value" } } },
          { { clipDrive1ID, 12.5f } }, "B", false, "Undo Heat", "Redo A/B" },
        { "the menu's Redo A/B: A", [] (ComparedEditor& e) { e.choose ("Redo A/B"); }, { { clipDrive1ID, { "value" } } },
          { { clipDrive1ID, 12.0f } }, "A", false, "Undo A/B", "(Redo)" },
        { "the menu copies A to B", [] (ComparedEditor& e) { e.choose ("Copy A to B"); }, {}, { { clipDrive1ID, 12.0f } }, "A", false,
          "Undo Copy A to B", "(Redo)" },
        { "A/B clicked: B, now A's copy", [] (ComparedEditor& e) { e.clickAb(); }, {}, { { clipDrive1ID, 12.0f } }, "B", false,
          "Undo A/B", "(Redo)" },
        { "Heat typed on B: 3", [] (ComparedEditor& e) { e.typeInto (clipDrive1ID, "3"); }, { { clipDrive1ID, focusedThenTyped } },
          { { clipDrive1ID, 3.0f } }, "B", false, "Undo Heat", "(Redo)" },
        { "the menu copies B to A", [] (ComparedEditor& e) { e.choose ("Copy B to A"); }, {}, { { clipDrive1ID, 3.0f } }, "B", false,
          "Undo Copy B to A", "(Redo)" },
        { "A/B clicked: A, now B's copy", [] (ComparedEditor& e) { e.clickAb(); }, {}, { { clipDrive1ID, 3.0f } }, "A", false,
          "Undo A/B", "(Redo)" },
        { "the lamp switches Match loudness on", [] (ComparedEditor& e) { e.clickMatch(); }, {}, {}, "A", true, "Undo Match loudness",
          "(Redo)" },
        { "the menu switches it off", [] (ComparedEditor& e) { e.choose ("Match loudness"); }, {}, {}, "A", false,
          "Undo Match loudness", "(Redo)" },
        { "Ctrl+Z: on again", [command] (ComparedEditor& e) { e.key ('z', command); }, {}, {}, "A", true, "Undo Match loudness",
          "Redo Match loudness" },
        { "the bypass button", [] (ComparedEditor& e) { e.click (e.centreOf (*e.editor->getControlLayer().getChildComponent (13))); },
          { { bypassID, oneGesture } }, { { bypassID, 1.0f } }, "A", true, "Undo Bypass", "(Redo)" },
        { "the menu's Undo Bypass", [] (ComparedEditor& e) { e.choose ("Undo Bypass"); }, { { bypassID, { "value" } } },
          { { bypassID, 0.0f } }, "A", true, "Undo Match loudness", "Redo Bypass" },
    };

    // A new editor has no history, so both items are greyed and carry no step name.
    EXPECT_EQ (menuItemShown ("Undo"), "(Undo)");
    EXPECT_EQ (menuItemShown ("Redo"), "(Redo)");
    // While B is A's copy there is nothing to copy.
    EXPECT_EQ (menuItemShown ("Copy A"), "(Copy A to B)");
    EXPECT_EQ (menuItemShown ("Copy B"), "(Copy B to A)");
    for (const auto& step : steps)
    {
        // A new HostView for each step keeps the events of earlier steps out of the comparison.
        HostView host (processor);
        step.act (*this);
        EXPECT_EQ (host.byParameter, step.heard) << step.what;
        for (const auto& [id, value] : step.values)
            EXPECT_FLOAT_EQ (plain (id), value) << step.what << ": " << id;
        EXPECT_EQ (letterShown(), step.letter) << step.what;
        EXPECT_EQ (editor->getMatchToggle().getToggleState(), step.matched) << step.what;
        // The button and the stored flag are checked separately, since a lamp could change without
        // the setting behind it, or the other way round.
        EXPECT_EQ (settingFlags::isOn (processor.variableTree, settingFlags::matchLoudness), step.matched) << step.what;
        EXPECT_EQ (menuItemShown ("Undo"), step.undoItem) << step.what;
        EXPECT_EQ (menuItemShown ("Redo"), step.redoItem) << step.what;
        const auto copyShown = menuItemShown ("Copy A");
        // The copy item must be enabled exactly when the two sets differ. When greyed, its text
        // comes back in brackets and the left side is false.
        EXPECT_EQ (copyShown == "Copy A to B", editor->getComparison().setsDiffer()) << step.what << ": " << copyShown;
    }
    // Both settings are still on here: the link since the second step, Match loudness since its
    // switching off was undone.
    EXPECT_EQ (menuItemShown ("Match"), "[Match loudness]");
    EXPECT_EQ (menuItemShown ("Link"), "[Link Input and Output]");

    // Through a save and a reload, with the editor open on the new instance: the settings are
    // there, and A/B flips back to the same set.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The first editor is closed before a second instance is opened, so what the new one shows can
    // only come from the saved state.
    editor.reset();
    PluginProcessor reopened;
    reopened.setStateInformation (state.getData(), (int) state.getSize());
    // Declared after its processor, so it is destroyed first. An editor must not outlive the
    // processor it refers to.
    std::unique_ptr<PluginEditor> reopenedEditor (dynamic_cast<PluginEditor*> (reopened.createEditor()));
    EXPECT_FALSE (reopenedEditor->getAbSwitch().showsB());
    EXPECT_TRUE (reopenedEditor->getMatchToggle().getToggleState());
    EXPECT_TRUE (settingFlags::isOn (reopened.variableTree, settingFlags::linkTrims));
    // Both sets held Heat at 3 when saved. Moving the active one to 0 makes them differ, so the 3
    // read after the switch must come from the stored set B.
    zephintest::setPlain (reopened, clipDrive1ID, 0.0f);
    reopenedEditor->getComparison().switchSets();
    EXPECT_EQ (reopenedEditor->getComparison().getActive(), AbComparison::Set::b);
    EXPECT_FLOAT_EQ (reopened.treeState.getRawParameterValue (clipDrive1ID)->load(), 3.0f);
}

// A drag of Input moves Output as far the other way, and the pair is one undo step.
TEST_F (ComparedEditor, ADragOfLinkedInputMovesOutputTheOtherWay)
{
    // The link is off in a new instance, and choosing this item toggles it.
    choose ("Link Input and Output");
    HostView host (processor);
    drag (centreOf (inputID), 30);
    EXPECT_GT (plain (inputID), 1.0f);
    // Both trims start at 0, so equal and opposite moves leave them as exact negatives.
    EXPECT_FLOAT_EQ (plain (outputID), -plain (inputID));
    EXPECT_EQ (host.byParameter[inputID], oneGesture);
    EXPECT_EQ (host.byParameter[outputID], oneGesture);
    EXPECT_EQ (menuItemShown ("Undo"), "Undo Input and Output");
    // A single undo has to bring back both values. If the trims were two steps, one of them would
    // stay moved.
    editor->undo();
    EXPECT_EQ (plain (inputID), 0.0f);
    EXPECT_EQ (plain (outputID), 0.0f);

    // Unlinked, Input moves alone.
    choose ("Link Input and Output");
    // The second choice of the same item has switched the link off, so Output must now stay at the
    // 0 that the undo restored.
    drag (centreOf (inputID), 30);
    EXPECT_GT (plain (inputID), 1.0f);
    EXPECT_EQ (plain (outputID), 0.0f);
    EXPECT_EQ (menuItemShown ("Undo"), "Undo Input");
}

// The preset box names the active set's preset; an undo of the switch brings the name back.
TEST_F (ComparedEditor, ThePresetBoxShowsTheActiveSetsPreset)
{
    auto& box = editor->getMenuBox().getPresetBox();
    chooseEntry ("HOT TAPE");
    ASSERT_EQ (box.getText(), "HOT TAPE");
    // Kept so that the return to A can be checked by its sound setting as well as by the preset's
    // name.
    const auto hotTapeHeat = plain (clipDrive1ID);

    // From here B is active, and the next preset choice must change B's name while A keeps HOT
    // TAPE.
    clickAb();
    EXPECT_EQ (box.getText(), "HOT TAPE"); // B starts as A's copy
    chooseEntry ("CLEAN BOOST");
    EXPECT_EQ (box.getText(), "CLEAN BOOST");
    clickAb();
    EXPECT_EQ (box.getText(), "HOT TAPE");
    EXPECT_FLOAT_EQ (plain (clipDrive1ID), hotTapeHeat);
    // The last step was the switch from B to A, so undoing it makes B active again, and with it
    // CLEAN BOOST.
    editor->undo();
    EXPECT_EQ (box.getText(), "CLEAN BOOST");
    editor->redo();
    EXPECT_EQ (box.getText(), "HOT TAPE");

    // A set with no preset chosen shows none.
    processor.variableTree.removeProperty (lumbrel::gui::MenuBox::currentPresetProperty, nullptr);
    // Together with the removed property this leaves set A without a preset name. Neither line
    // makes an undo step: the property goes without an undo manager, and the box is changed
    // without notifying its listeners.
    box.setSelectedId (0, juce::dontSendNotification);
    clickAb();
    EXPECT_EQ (box.getText(), "CLEAN BOOST");
    // Back on A the box must be empty again. Keeping CLEAN BOOST from B would show that a missing
    // name is not carried with its set.
    clickAb();
    EXPECT_EQ (box.getText(), "");
}

// A preset, chosen from the box or loaded from a file, is one step of its own: it does not join
// the gesture before it, and what comes after does not join it.
TEST_F (ComparedEditor, EachPresetAppliedIsOneUndoStepOfItsOwn)
{
    drag (centreOf (clipDrive1ID), 30);
    const auto dragged = allPlain();
    chooseEntry ("HOT TAPE");
    const auto hotTape = allPlain();
    // If the preset changed nothing, the comparisons further down could not tell the two states
    // apart, so the test stops here.
    ASSERT_NE (hotTape, dragged);
    EXPECT_EQ (menuItemShown ("Undo"), "Undo Preset");
    chooseEntry ("INIT");
    EXPECT_EQ (menuItemShown ("Undo"), "Undo Preset");
    // The history is now Heat, HOT TAPE, INIT, Input, and the undos below walk back through it one
    // entry at a time.
    drag (centreOf (inputID), 30);
    EXPECT_EQ (menuItemShown ("Undo"), "Undo Input");

    editor->undo();
    EXPECT_EQ (menuItemShown ("Undo"), "Undo Preset");
    // This takes back INIT alone. Had the two presets merged into one step, the values would fall
    // back to the dragged ones.
    editor->undo();
    EXPECT_EQ (allPlain(), hotTape);
    editor->undo();
    EXPECT_EQ (allPlain(), dragged);
    EXPECT_EQ (menuItemShown ("Undo"), "Undo Heat");
    EXPECT_EQ (menuItemShown ("Redo"), "Redo Preset");
    // Redo reapplies HOT TAPE, which is the state that the file loaded below replaces.
    editor->redo();
    EXPECT_EQ (allPlain(), hotTape);

    // The load button's file.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("loaded.xml");
    ASSERT_TRUE (file.replaceWithText ("<ZEPHIN><PARAMS clipDrive1ID=\"2\"/></ZEPHIN>"));
    // The file is handed over directly, so no file chooser has to be worked.
    editor->getMenuBox().loadChosenFile (file);
    pumpMessages();
    EXPECT_FLOAT_EQ (plain (clipDrive1ID), 2.0f);
    EXPECT_EQ (menuItemShown ("Undo"), "Undo Preset");
    editor->undo();
    // The whole parameter list is compared, so any other parameter that loading the file changed
    // must come back along with Heat.
    EXPECT_EQ (allPlain(), hotTape);
}

// In a host the editor sits inside the host's window component: while none of its controls has
// the keyboard, the window's keys still undo and redo, and others pass on.
TEST (EditorInAWindow, TheWindowsUndoAndRedoKeysReachTheEditor)
{
    ignoreXErrors();
    parkPointer();
    PluginProcessor processor;
    // The window does not own the editor added to it. The unique_ptr below does, and being
    // declared later it also goes first.
    juce::Component window;
    std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (processor.createEditor()));
    window.addAndMakeVisible (*editor);
    window.setBounds (0, 0, editor->getWidth(), editor->getHeight());
    // Puts the component on the desktop as a native window, which gives it the peer that the key
    // presses are sent through.
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.isShowing(); }, 5000));

    // Switching by a direct call makes a step to undo without a click, so none of the editor's
    // controls takes the keyboard.
    editor->getComparison().switchSets();
    ASSERT_EQ (editor->getComparison().getActive(), AbComparison::Set::b);
    auto& peer = *window.getPeer();
    const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    // handleKeyPress returns true when something consumed the key, so these results tell whether
    // it would pass on to the host.
    EXPECT_TRUE (peer.handleKeyPress (juce::KeyPress ('z', command, 0)));
    EXPECT_EQ (editor->getComparison().getActive(), AbComparison::Set::a);
    // Shift is sent with a capital Z here, whereas the long session above sends a small z. Both
    // have to redo.
    EXPECT_TRUE (peer.handleKeyPress (juce::KeyPress ('Z', command.withFlags (juce::ModifierKeys::shiftModifier), 0)));
    EXPECT_EQ (editor->getComparison().getActive(), AbComparison::Set::b);
    EXPECT_FALSE (peer.handleKeyPress (juce::KeyPress ('x', command, 0)));
    editor.reset();
    // The redo left the switch to B on the undo stack, so a listener that outlived the editor
    // would have something to undo here.
    EXPECT_FALSE (peer.handleKeyPress (juce::KeyPress ('z', command, 0)));
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "A/B"); // nothing listens any more
}
} // namespace
