// The editor in a user's hands: shown in a real window under the display, fed pointer, wheel and
// key events through its window as the windowing layer feeds them.
#include "ShownEditor.h"
#include "plugin/ParameterIds.h"

namespace
{
using namespace ostrane::gui::widgets;
using zephintest::HostView;
using zephintest::ShownEditor;
using zephintest::oneGesture;

// Plays a user's pointer, wheel and key events into the shown editor and checks the resulting
// values, the events the host receives and the undo steps. Each fixture test starts with its own
// editor and processor, so values begin at their defaults. Where events are counted, a HostView is
// created after the setup, so that it holds just the action under test. Menus are opened by a real
// right click, but their contents are read from a menu built directly. The last test needs no
// window, as it calls the typed-value parser alone.
TEST_F (ShownEditor, ReadOutShowsTheHostsTextWhileDraggedAndWhileThePointerRests)
{
    // Resting on the Heat knob: after a moment, its name and the host's text. The window sits at
    // the screen's top left, so the real pointer can rest there too.
    const auto heat = centreOf (clipDrive1ID);
    movePointer (juce::roundToInt (heat.x), juce::roundToInt (heat.y));
    pointer (heat);
    // Arriving on the knob is not enough: the read-out comes only after the pointer has rested,
    // hence the wait that follows.
    EXPECT_FALSE (readout().isVisible());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return readout().isVisible(); }, 5000));
    EXPECT_EQ (readout().getText(), "Heat " + hostText (clipDrive1ID));
    pointer ({ 400.0f, 492.0f }); // the background
    EXPECT_FALSE (readout().isVisible());
    parkPointer();

    // Dragging the Input fader: the value as the host shows it, with the unit, gone on release.
    const auto start = centreOf (inputID);
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // Press first, then move with the button still held. The 20 pixels upwards raise the value.
    pointer (start, held);
    pointer (start.translated (0.0f, -20.0f), held);
    ASSERT_TRUE (readout().isVisible());
    EXPECT_GT (plain (inputID), 0.0f);
    EXPECT_EQ (readout().getText(), "Input " + hostText (inputID) + " dB");
    // The read-out may not reach below the bottom edge of the fader it belongs to.
    EXPECT_LE (readout().getBottom(), control (inputID).getY() + control (inputID).getHeight());
    // The same position without a button is the release.
    pointer (start.translated (0.0f, -20.0f));
    EXPECT_FALSE (readout().isVisible());
}

TEST_F (ShownEditor, ShiftMakesADragATenthAsFastWithoutAJump)
{
    drag (centreOf (mainID), 50);
    // The value starts at 0, so this is the distance that 50 pixels cover at normal speed, and the
    // measure for the checks below.
    const auto plainMove = plain (mainID);
    EXPECT_GT (plainMove, 5.0f);

    // Back to the start, so that the second drag covers the same range. The argument is
    // normalised, where 0 is the bottom of the range.
    processor.treeState.getParameter (mainID)->setValueNotifyingHost (0.0f);
    drag (centreOf (mainID), 50, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (plain (mainID), plainMove / 10.0f, 0.02f);

    // Shift pressed in the middle of a drag: the value carries on from where it was.
    processor.treeState.getParameter (mainID)->setValueNotifyingHost (0.0f);
    const auto start = centreOf (mainID);
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    pointer (start, held);
    pointer (start.translated (0.0f, -30.0f), held);
    const auto beforeShift = plain (mainID);
    // Only the modifier changes here and the pointer stays put, so the value must be exactly
    // equal. Rescaling the whole drag at a tenth would make it jump back.
    pointer (start.translated (0.0f, -30.0f), held.withFlags (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (plain (mainID), beforeShift);
    pointer (start.translated (0.0f, -40.0f), held.withFlags (juce::ModifierKeys::shiftModifier));
    // Ten more pixels are a fifth of the 50 measured above, and Shift makes that a tenth:
    // plainMove / 5 / 10 = plainMove / 50.
    EXPECT_NEAR (plain (mainID), beforeShift + plainMove / 50.0f, 0.02f);
    pointer (start.translated (0.0f, -40.0f));
}

TEST_F (ShownEditor, TheWheelMovesInCountableStepsEachOneGesture)
{
    HostView host (processor);
    const auto heat = centreOf (clipDrive1ID);
    // The last argument tells a smooth device from a notched wheel. A notch moves Heat by 0.5
    // whatever its delta, and by 0.05 with Shift.
    wheel (heat, 0.2f, false);
    EXPECT_FLOAT_EQ (plain (clipDrive1ID), 0.5f);
    // Checked only after the first notch, since the same HostView goes on collecting the events of
    // the later ones.
    EXPECT_EQ (host.events, oneGesture);
    wheel (heat, 0.2f, false, juce::ModifierKeys::shiftModifier);
    EXPECT_FLOAT_EQ (plain (clipDrive1ID), 0.55f);
    wheel (heat, -0.9f, false); // a fast spin is still one notch per event
    EXPECT_FLOAT_EQ (plain (clipDrive1ID), 0.05f);

    // A touchpad's small deltas add up to a step.
    wheel (heat, 0.1f, true);
    // A smooth delta of 0.1 is too little for a step, so the value waits. The next 0.12 brings the
    // sum to 0.22, which gives one step of 0.5.
    EXPECT_FLOAT_EQ (plain (clipDrive1ID), 0.05f);
    wheel (heat, 0.12f, true);
    EXPECT_FLOAT_EQ (plain (clipDrive1ID), 0.55f);
}

TEST_F (ShownEditor, KeysStepAFocusedControlAsOneGestureAndOneUndoStepEach)
{
    focus (clipDrive1ID);
    // The key cases and the undo history below both count from this 0.
    EXPECT_EQ (plain (clipDrive1ID), 0.0f);

    struct Case
    {
        int keyCode;
        juce::ModifierKeys mods;
        // The value after this key, counted from where the previous case left it: Down after 1.05
        // gives 0.55.
        float expected;
    };
    const Case cases[] {
        { juce::KeyPress::upKey, {}, 0.5f },
        { juce::KeyPress::rightKey, {}, 1.0f },
        { juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 1.05f },
        { juce::KeyPress::downKey, {}, 0.55f },
        { juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0.5f },
        { juce::KeyPress::endKey, {}, 30.0f },
        { juce::KeyPress::upKey, {}, 30.0f },
        { juce::KeyPress::homeKey, {}, 0.0f },
        { juce::KeyPress::upKey, {}, 0.5f },
        { juce::KeyPress::backspaceKey, {}, 0.0f },
        { juce::KeyPress::endKey, {}, 30.0f },
        { juce::KeyPress::deleteKey, {}, 0.0f },
    };
    // Holds the starting value and then each changed value, which is the path that the undos must
    // retrace.
    std::vector<float> history { 0.0f };
    for (const auto& c : cases)
    {
        HostView host (processor);
        key (c.keyCode, c.mods);
        EXPECT_FLOAT_EQ (plain (clipDrive1ID), c.expected) << c.keyCode;
        // Up at the maximum of 30 leaves the value alone, so it adds nothing to the expected undo
        // steps.
        if (c.expected != history.back())
        {
            EXPECT_EQ (host.events, oneGesture) << c.keyCode;
            history.push_back (c.expected);
        }
        flush();
    }

    // The read-out showed the last change, and each change is an undo step.
    EXPECT_TRUE (readout().isVisible());
    // The newest entry is the current value, so the walk starts one before it. Twelve cases with
    // eleven changes make eleven undos, ending at the initial 0.
    for (auto value = history.rbegin() + 1; value != history.rend(); ++value)
    {
        processor.undoManager.undo();
        EXPECT_FLOAT_EQ (plain (clipDrive1ID), *value);
    }
    // Keys other controls or the host use are left to them.
    EXPECT_FALSE (control (clipDrive1ID).keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')));
}

TEST_F (ShownEditor, CtrlClickReturnsToTheDefaultAsOneGesture)
{
    // Set before the HostView exists, so that this change is not among the counted events.
    zephintest::setPlain (processor, punchID, 0.7f);
    HostView host (processor);
    click (centreOf (punchID), juce::ModifierKeys::commandModifier);
    EXPECT_EQ (plain (punchID), 0.0f);
    EXPECT_EQ (host.events, oneGesture);
}

TEST_F (ShownEditor, TypedValuesAreParsedClampedOrRefused)
{
    struct Case
    {
        const char* id;
        const char* typed;
        std::optional<float> expected; // none: refused, the value stays
    };
    // Input is limited to -30 to 20, so 1e9 becomes 20 and -40 becomes -30. Heat has no unit, so
    // "12.5 dB" is refused there although Input takes it. Punch rounds to hundredths, turning
    // 0.333 into 0.33.
    const Case cases[] {
        { inputID, "12", 12.0f },   { inputID, "12.5 dB", 12.5f }, { inputID, "-3", -3.0f },  { inputID, "+4.25dB", 4.25f },
        { inputID, "abc", {} },     { inputID, "1e9", 20.0f },     { inputID, "-40", -30.0f }, { inputID, "", {} },
        { inputID, "3 dB 4", {} },  { clipDrive1ID, "12", 12.0f }, { clipDrive1ID, "12.5 dB", {} },
        { punchID, "0.333", 0.33f }, { punchID, "--1", {} },
    };
    for (const auto& c : cases)
    {
        // No accepted case results in 1, so a value still at 1 shows that the text was refused.
        zephintest::setPlain (processor, c.id, 1.0f);
        auto& slider = control (c.id);
        focus (c.id);
        key (juce::KeyPress::returnKey);
        ASSERT_TRUE (slider.isValueEntryShowing()) << c.typed;
        EXPECT_EQ (slider.getValueEntry().getText(), hostText (c.id));
        EXPECT_TRUE (slider.getValueEntry().hasKeyboardFocus (false));

        // Created after the focusing click, which is a gesture of its own, so a typed value counts
        // as exactly one.
        HostView host (processor);
        key (juce::KeyPress::backspaceKey); // the text is selected: this clears it
        type (c.typed);
        key (juce::KeyPress::returnKey);
        if (c.expected)
        {
            EXPECT_FLOAT_EQ (plain (c.id), *c.expected) << c.typed;
            EXPECT_FALSE (slider.isValueEntryShowing()) << c.typed;
            EXPECT_EQ (host.events, oneGesture) << c.typed;
            // With the focus back on the control, the arrow keys work again without another click.
            EXPECT_TRUE (slider.hasKeyboardFocus (false)) << c.typed;
        }
        else
        {
            EXPECT_FLOAT_EQ (plain (c.id), 1.0f) << c.typed;
            // Refused text keeps the entry open for correction and marks it with a coloured
            // outline. Nothing is sent to the host, not even an empty gesture.
            EXPECT_TRUE (slider.isValueEntryShowing()) << c.typed;
            EXPECT_TRUE (host.events.empty()) << c.typed;
            EXPECT_EQ (slider.getValueEntry().findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xffe4472f));
            // Closes the entry that a refusal left open, so that the next case starts without one.
            key (juce::KeyPress::escapeKey);
            EXPECT_FALSE (slider.isValueEntryShowing()) << c.typed;
        }
    }
}

TEST_F (ShownEditor, EscapeCancelsATypedValueAndTheRightClickMenuOffersTyping)
{
    focus (mainID);
    key (juce::KeyPress::returnKey);
    // The 55 is typed but not committed, so Escape must leave the parameter at 0.
    type ("55");
    key (juce::KeyPress::escapeKey);
    EXPECT_EQ (plain (mainID), 0.0f);
    EXPECT_FALSE (control (mainID).isValueEntryShowing());

    pointer (centreOf (mainID), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    pointer (centreOf (mainID));
    pumpMessages();
    // Returns true only if a menu was open, so it proves that the right click opened one and
    // closes it as well.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (plain (mainID), 0.0f);
}

TEST_F (ShownEditor, ARightClickOnTheBackgroundOpensTheSizeAndOversamplingMenu)
{
    // The same background point that the read-out test uses, clear of the controls, so the click
    // reaches the editor itself.
    pointer ({ 400.0f, 492.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    pointer ({ 400.0f, 492.0f });
    pumpMessages();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());

    // Each menu's items, the ticked one in brackets.
    const auto listed = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray items;
        // Section headers and separators are left out. Greyed items are not marked, so Undo and
        // Redo read the same here whether or not they can be used.
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            if (! item.getItem().isSectionHeader && ! item.getItem().isSeparator)
                items.add (item.getItem().isTicked ? "[" + item.getItem().text + "]" : item.getItem().text);
        return items.joinIntoString (",");
    };
    const auto subMenu = [] (const juce::PopupMenu& menu, const juce::String& name)
    {
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            if (item.getItem().text == name && item.getItem().subMenu != nullptr)
                return *item.getItem().subMenu;
        ADD_FAILURE() << "no " << name << " menu";
        // An empty menu lists as an empty string, so the comparison fails as well and the test
        // carries on.
        return juce::PopupMenu();
    };
    const auto menu = editor->createBackgroundMenu();
    EXPECT_EQ (listed (menu), "Undo,Redo,Copy A to B,Copy B to A,Match loudness,Link Input and Output,"
                              "75 %,[100 %],125 %,150 %,175 %,200 %,Oversampling,Offline render");
    EXPECT_EQ (listed (subMenu (menu, "Oversampling")), "1x,2x,[4x],8x");
    EXPECT_EQ (listed (subMenu (menu, "Offline render")), "[Same as playing],4x,8x,16x");
    // The label stays hidden while the oversampling is at its default.
    EXPECT_FALSE (editor->getOversamplingLabel().isVisible());
}

// A choice from the menu is the instance's, one undo step, and named on the editor while it is
// not the default; an undo brings the default and hides the name.
TEST_F (ShownEditor, AnOversamplingChoiceIsNamedAndUndoneInOneStep)
{
    // Looks through the top-level items for the submenu and runs the matching entry's action. A
    // name that is not found does nothing, which the checks on the processor then show.
    const auto choose = [this] (const juce::String& menuName, const juce::String& itemName)
    {
        const auto menu = editor->createBackgroundMenu();
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            if (item.getItem().text == menuName)
                for (juce::PopupMenu::MenuItemIterator choice (*item.getItem().subMenu); choice.next();)
                    if (choice.getItem().text == itemName)
                        choice.getItem().action();
    };
    choose ("Oversampling", "1x");
    choose ("Offline render", "16x");
    EXPECT_EQ (processor.getOversampling(), (OversamplingChoice { 1, 16 }));
    EXPECT_TRUE (editor->getOversamplingLabel().isVisible());
    EXPECT_EQ (editor->getOversamplingLabel().getText(), "OVERSAMPLING 1x");

    // Each choice is its own step: the first undo takes back the offline rate alone and leaves
    // playing at 1x.
    processor.undoManager.undo();
    EXPECT_EQ (processor.getOversampling(), (OversamplingChoice { 1, OversamplingChoice::sameAsPlaying }));
    processor.undoManager.undo();
    EXPECT_EQ (processor.getOversampling(), OversamplingChoice {});
    // The label may follow the undo a little later, so it gets up to two seconds. The result of
    // the wait is not used, as the next line makes the check.
    pumpMessagesUntil ([this] { return ! editor->getOversamplingLabel().isVisible(); }, 2000);
    EXPECT_FALSE (editor->getOversamplingLabel().isVisible());
}

TEST (ParseTypedValue, TakesASignedNumberWithTheControlsUnit)
{
    EXPECT_EQ (parseTypedValue (" 7.5 ", ""), 7.5);
    // The unit is matched without regard to case, and the space before it is optional.
    EXPECT_EQ (parseTypedValue ("-7.5DB", "dB"), -7.5);
    EXPECT_EQ (parseTypedValue (".5", ""), 0.5);
    // Too large for a double, so it is refused and does not become infinity.
    EXPECT_EQ (parseTypedValue ("1e999", ""), std::nullopt);
    // An exponent of any length is read without overflow.
    EXPECT_EQ (parseTypedValue ("1e99999999999", ""), std::nullopt);
    // Too small for a double is treated differently from too large: it counts as a valid 0.
    EXPECT_EQ (parseTypedValue ("5e-99999999999", ""), 0.0);
    EXPECT_EQ (parseTypedValue ("inf", ""), std::nullopt);
    EXPECT_EQ (parseTypedValue ("nan", ""), std::nullopt);
    // A unit without a number is not a value.
    EXPECT_EQ (parseTypedValue ("dB", "dB"), std::nullopt);
    // The comma is not taken as a decimal point, and the text is not cut short to 7 either.
    EXPECT_EQ (parseTypedValue ("7,5", ""), std::nullopt);
}
} // namespace
