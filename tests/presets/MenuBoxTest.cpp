/*
 * Drives the preset strip from outside and checks what listing, choosing, stepping, saving,
 * loading and deleting do to the parameter values, the selection and the stored preset name. Files
 * that must be listed at opening are written before open(), which builds the box that the
 * fixture's reading helpers need. Selection changes and button clicks arrive as messages, so tests
 * pump the queue before they check the outcome. The list, the menu and the selection are tied
 * together by one id, an entry's place in the flat list plus one. Values or names are often set to
 * something else beforehand, so that both an unwanted and a missing application show.
 */
#include "PresetTestSupport.h"

#include "presets/MenuBox.h"

using lumbrel::gui::MenuBox;

namespace
{
// The order counts: the name at index i is expected under item id i + 2, so BOOST DETAILS is 2 and
// WARM MASTER is 11.
const juce::StringArray factoryNames { "BOOST DETAILS", "CLEAN BOOST", "HOT AIR", "HOT TAPE", "MAGIC TOUCH",
                                       "MIX FINISHER", "PUNCHY DRUMS", "PUNCHY SNARE", "TAPE SMILE", "WARM MASTER" };

// Item ids: INIT is 1, the factory presets 2 to 11, the user presets from 12 on.
constexpr int initId = 1;
// One for INIT, ten factory presets, then the next id. Less one, it is also the index in
// listedNames() where the user presets start.
constexpr int firstUserId = 12;

const Values warmValues { { inputID, 1.5f }, { bodyID, 11.0f }, { mainID, 22.0f }, { punchID, 0.33f },
                          { outputID, -4.0f }, { air1ID, 4.4f }, { clipDrive1ID, 5.5f }, { bypassID, 0.0f } };

const Values initValues { { inputID, 0.0f }, { bodyID, 0.0f }, { mainID, 0.0f }, { punchID, 0.0f },
                         { outputID, 0.0f }, { air1ID, 0.0f }, { clipDrive1ID, 0.0f }, { bypassID, 0.0f } };

// Differs from warmValues in all eight parameters, bypass included, so a single value left over
// from the other set is noticed.
const Values otherValues { { inputID, -7.0f }, { bodyID, 77.0f }, { mainID, 8.0f }, { punchID, 0.9f },
                           { outputID, 3.0f }, { air1ID, 9.9f }, { clipDrive1ID, 29.0f }, { bypassID, 1.0f } };

// Writes each value as an attribute named by its parameter id, under the name "ZEPHIN", which the
// listing test swaps to make files that must be ignored.
juce::String documentFor (const Values& values)
{
    std::vector<std::pair<juce::String, juce::String>> attributes;
    for (const auto& [id, value] : values)
        attributes.emplace_back (id, juce::String (value));
    return presetText ("ZEPHIN", attributes);
}

// The box is null until open() is called; listedNames(), idOf(), selectedId(), selectedName() and
// choose() dereference it without a check.
struct Box : PresetTest
{
    std::unique_ptr<MenuBox> box;

    juce::File folder() const { return home.presetFolder(); }

    MenuBox& open()
    {
        // The new box is built before the assignment destroys the old one, so on a second open()
        // both exist for a moment. A test that needs the old one gone first resets it itself.
        box = std::make_unique<MenuBox> (processor);
        box->setBounds (0, 0, 500, 30);
        box->setVisible (true);
        return *box;
    }

    void TearDown() override
    {
        // The box is still there during the base's tear-down. It is then destroyed by hand, ahead
        // of the pump, so that messages left in the queue are handled within this test and with
        // the box gone.
        PresetTest::TearDown();
        box.reset();
        pumpMessages();
    }

    juce::File writePreset (const juce::File& directory, const juce::String& name, const juce::String& text) const
    {
        // Lets a test put files in the preset folder before a box has created it.
        directory.createDirectory();
        const auto file = TemporaryHome::inFolder (directory, name);
        file.replaceWithText (text);
        return file;
    }

    juce::File writeUserPreset (const juce::String& name, const Values& values) const
    {
        return writePreset (folder(), name + ".xml", documentFor (values));
    }

    // Reads the box's list anew on each call, so names and the ids derived from them follow a
    // rebuild.
    juce::StringArray listedNames() const
    {
        juce::StringArray names;
        for (const auto& entry : box->getPresetList())
            names.add (entry.name);
        return names;
    }

    // Gives the first entry of that name: "Default" at index 11 has id 12. A name that is not
    // listed gives -1 + 1 = 0, which is the combo box's id for no selection, so choosing it clears
    // the selection.
    int idOf (const juce::String& name) const
    {
        return listedNames().indexOf (name) + 1;
    }

    int selectedId() const { return box->getPresetBox().getSelectedId(); }
    juce::String selectedName() const { return box->getPresetBox().getText(); }

    // The notification is asynchronous, so the entry is applied during the pump and not inside
    // setSelectedId(). An entry that is already selected sends no change; a test that wants it
    // applied again has to select another one first.
    void choose (int id)
    {
        box->getPresetBox().setSelectedId (id, juce::sendNotificationAsync);
        pumpMessages();
    }

    // triggerClick() only posts the click, hence the pump. The assertion on null leaves this
    // helper but not the calling test, which goes on with its own checks.
    void click (juce::Button* button)
    {
        ASSERT_NE (button, nullptr);
        button->triggerClick();
        pumpMessages();
    }

    static int numModalWindows() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }
};

// Looks at direct children only and compares the whole text; null when there is no such button.
juce::TextButton* buttonWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace

TEST_F (Box, FirstOpeningCreatesTheFolderWithDefaultAndListsInitFactoryAndUser)
{
    // Shows that the folder and the file found below come from opening the box.
    ASSERT_FALSE (home.documents().exists());
    open();

    EXPECT_TRUE (folder().isDirectory());
    EXPECT_TRUE (folder().getChildFile ("Default.xml").existsAsFile());
    EXPECT_EQ (processor.variableTree["presetFolder"].toString(), folder().getFullPathName());

    juce::StringArray expected { "INIT" };
    expected.addArray (factoryNames);
    expected.add ("Default");
    EXPECT_EQ (listedNames(), expected);

    const auto& list = box->getPresetList();
    EXPECT_TRUE (list.front().isInit);
    EXPECT_EQ (list.back().path, folder().getChildFile ("Default.xml").getFullPathName());
    // Factory entries sit at indices 1 to 10, carry their data in memory and have no path; the
    // user entry after them is known by its path.
    for (size_t i = 1; i <= 10; ++i)
        EXPECT_TRUE (list[i].isFactory && list[i].data != nullptr && list[i].size > 0 && list[i].path.isEmpty());

    // INIT, a separator, then the two sub-menus; ids count through all of them.
    juce::PopupMenu::MenuItemIterator top (*box->getPresetBox().getRootMenu());
    ASSERT_TRUE (top.next());
    EXPECT_EQ (top.getItem().text, "INIT");
    EXPECT_EQ (top.getItem().itemID, initId);
    ASSERT_TRUE (top.next());
    EXPECT_TRUE (top.getItem().isSeparator);
    // Each sub-menu's ids must run on without a gap from its first id: Factory covers 2 to 11 and
    // User starts at 12. The separator takes no id.
    for (const auto& [title, firstId, names] : { std::tuple { "Factory", 2, factoryNames }, std::tuple { "User", firstUserId, juce::StringArray { "Default" } } })
    {
        ASSERT_TRUE (top.next());
        EXPECT_EQ (top.getItem().text, title);
        ASSERT_NE (top.getItem().subMenu, nullptr);
        int id = firstId;
        juce::StringArray shown;
        for (juce::PopupMenu::MenuItemIterator sub (*top.getItem().subMenu); sub.next(); ++id)
        {
            EXPECT_EQ (sub.getItem().itemID, id);
            shown.add (sub.getItem().text);
        }
        EXPECT_EQ (shown, names);
    }
    EXPECT_FALSE (top.next());

    // 1 + 10 + 1 entries; the separator and the sub-menu titles are not counted. Creating Default
    // does not select it.
    EXPECT_EQ (box->getPresetBox().getNumItems(), 12);
    EXPECT_EQ (selectedId(), 0);
    EXPECT_EQ (box->getLastAppliedId(), MenuBox::noneApplied);
}

TEST_F (Box, ReopeningRecreatesADeletedDefaultWithTheCurrentValues)
{
    open();
    box.reset();
    ASSERT_TRUE (folder().getChildFile ("Default.xml").deleteFile());

    // These values are current when the box finds Default missing, so they are the ones to be
    // written. The other set replaces them after opening, so only reading the new file can bring
    // them back.
    setAll (warmValues);
    open();
    setAll (otherValues);
    choose (idOf ("Default"));
    expectValues (getAll(), warmValues);
}

TEST_F (Box, StripHasTheStepAreasBesideTheBox)
{
    open();
    auto* previous = box->getComponentAt (0, 0);
    // The last pixel of the 500 by 30 strip, so the hit also proves that the right area reaches
    // the corner.
    auto* next = box->getComponentAt (499, 29);
    ASSERT_NE (dynamic_cast<juce::Button*> (previous), nullptr);
    ASSERT_NE (dynamic_cast<juce::Button*> (next), nullptr);
    EXPECT_EQ (previous->getBounds(), juce::Rectangle<int> (0, 0, 70, 30));
    EXPECT_EQ (box->getPresetBox().getBounds(), juce::Rectangle<int> (70, 0, 360, 30));
    EXPECT_EQ (next->getBounds(), juce::Rectangle<int> (430, 0, 70, 30));
}

TEST_F (Box, ChoosingAnEntryAppliesItAndStoresItsName)
{
    const struct
    {
        const char* name;
        Values values;
    } cases[] {
        { "BOOST DETAILS", { { inputID, 0.0f }, { bodyID, 16.64f }, { mainID, 63.74f }, { punchID, 0.0f }, { outputID, 0.0f }, { air1ID, 3.29f }, { clipDrive1ID, 0.0f }, { bypassID, 0.0f } } },
        { "INIT", initValues },
        { "Warm", warmValues },
    };
    writeUserPreset ("Warm", warmValues);
    open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Many expected values are 0, and INIT's are all 0; starting elsewhere makes sure that the
        // preset has set them.
        setAwayFromDefaults();
        choose (idOf (c.name));
        expectValues (getAll(), c.values);
        EXPECT_EQ (currentPreset(), c.name);
        EXPECT_EQ (box->getLastAppliedId(), idOf (c.name));
    }
}

TEST_F (Box, TheEntryAppliedLastIsNotAppliedAgain)
{
    open();
    choose (idOf ("CLEAN BOOST"));
    // A changed value and a changed name are two markers: a second application would overwrite at
    // least one of them.
    set (mainID, 10.0f);
    processor.variableTree.setProperty ("currentPreset", "before", nullptr);

    box->applySelectedPreset();
    EXPECT_FLOAT_EQ (get (mainID), 10.0f);
    EXPECT_EQ (currentPreset(), "before");
}

TEST_F (Box, OnlyPresetFilesDirectlyInTheFolderAreListed)
{
    const auto document = documentFor (warmValues);
    writePreset (folder(), "Good.xml", document);
    // The name is compared with its case, so "zephin" is refused just like "ZEPHYR". Of all the
    // files written here only Good.xml is listed, beside the Default that opening creates.
    writePreset (folder(), "Lower.xml", document.replace ("ZEPHIN", "zephin"));
    writePreset (folder(), "Other.xml", document.replace ("ZEPHIN", "ZEPHYR"));
    writePreset (folder(), "Broken.xml", document.dropLastCharacters (20));
    writePreset (folder(), "Empty.xml", {});
    writePreset (folder(), "Notes.txt", document);
    writePreset (folder().getChildFile ("Sub"), "Deep.xml", document);
    open();

    EXPECT_EQ (listedNames().joinIntoString ("|"), "INIT|" + factoryNames.joinIntoString ("|") + "|Default|Good");
}

TEST_F (Box, UserPresetsAreSortedByPathIgnoringCase)
{
    for (const auto* name : { "b", "A", "c" })
        writeUserPreset (name, warmValues);
    open();

    // Starting at index 11 skips INIT and the factory names. A comparison that minds case would
    // give A, Default, b, c instead.
    EXPECT_EQ (listedNames().joinIntoString ("|", firstUserId - 1), "A|b|c|Default");
}

TEST_F (Box, TheStoredNameSelectsItsFirstEntryWithoutApplyingIt)
{
    // The user presets sort to BOOST DETAILS 12, Default 13, INIT 14 and Warm 15, so "INIT" is in
    // the list at 1 and 14 and must select 1. "Gone" matches nothing and gives 0.
    const struct
    {
        const char* stored;
        int selected;
    } cases[] { { "INIT", initId }, { "BOOST DETAILS", 2 }, { "Warm", firstUserId + 3 }, { "Gone", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        // User presets of the same names as INIT and a factory preset come later in the list.
        writeUserPreset ("INIT", warmValues);
        writeUserPreset ("BOOST DETAILS", warmValues);
        writeUserPreset ("Warm", warmValues);
        processor.variableTree.setProperty ("currentPreset", c.stored, nullptr);
        setAwayFromDefaults();

        open();
        // A change notification still in the queue would apply the preset now, so the values are
        // compared only after the pump.
        pumpMessages();
        EXPECT_EQ (selectedId(), c.selected);
        // The entry selected by name counts as applied already, which is what keeps it from
        // overwriting the current values.
        EXPECT_EQ (box->getLastAppliedId(), c.selected == 0 ? MenuBox::noneApplied : c.selected);
        EXPECT_EQ (listedNames().joinIntoString ("|", firstUserId - 1), "BOOST DETAILS|Default|INIT|Warm");
        expectValues (getAll(), awayFromDefaults());
        EXPECT_EQ (currentPreset(), c.stored);
    }
}

TEST_F (Box, StepAreasMoveThroughAllEntriesAndWrapAround)
{
    open();
    auto* previous = dynamic_cast<juce::Button*> (box->getComponentAt (0, 0));
    auto* next = dynamic_cast<juce::Button*> (box->getComponentAt (499, 0));
    const int last = box->getPresetBox().getNumItems();

    // The steps form one chain, each starting from the selection the one before left. With 12
    // entries it runs 1, 12, 1, 2, 1, 12, 11, 12 and crosses the ends in both directions.
    const struct
    {
        juce::Button* button;
        int selected;
    } steps[] {
        { next, initId }, // nothing selected yet
        { previous, last },
        { next, initId },
        { next, 2 },
        { previous, initId },
        { previous, last },
        { previous, last - 1 },
        { next, last },
    };
    // Clears the selection without a notification. It is done again below, because the first click
    // leaves the last entry selected and the chain has to start from none.
    box->getPresetBox().setSelectedId (0, juce::dontSendNotification);
    click (previous);
    EXPECT_EQ (selectedId(), last) << "previous with nothing selected";

    box->getPresetBox().setSelectedId (0, juce::dontSendNotification);
    for (const auto& step : steps)
    {
        click (step.button);
        EXPECT_EQ (selectedId(), step.selected);
        EXPECT_EQ (currentPreset(), listedNames()[step.selected - 1]);
    }
}

TEST_F (Box, SavingWritesTheFileAndSelectsItsEntry)
{
    open();
    choose (idOf ("Default"));
    setAll (warmValues);

    // "Aaa" takes the place of Default in the list: it is still stored as the current preset.
    box->saveChosenFile (folder().getChildFile ("Aaa"));
    pumpMessages();
    EXPECT_TRUE (folder().getChildFile ("Aaa.xml").existsAsFile());
    EXPECT_EQ (selectedName(), "Aaa");
    // Default had id 12 until now and moves on to 13, so the id stays the same while the entry
    // changes. The name has to be checked as well.
    EXPECT_EQ (selectedId(), firstUserId);
    EXPECT_EQ (currentPreset(), "Aaa");
    expectValues (getAll(), warmValues);

    // Saving over an existing preset replaces it without asking.
    setAll (otherValues);
    // This time the name comes with its extension and must lead to the same file as the bare "Aaa"
    // did.
    box->saveChosenFile (folder().getChildFile ("Aaa.xml"));
    pumpMessages();
    setAll (warmValues);
    // Aaa is still selected, and choosing it again would send nothing. Going through INIT makes
    // the next choice a real change that has to read the file.
    choose (idOf ("INIT"));
    choose (idOf ("Aaa"));
    expectValues (getAll(), otherValues);
}

TEST_F (Box, SavedNamesKeepTheirDots)
{
    writeUserPreset ("Mix 1", otherValues);
    // If ".5" were taken for an extension, saving "Mix 1.5" would overwrite this file; its text is
    // compared at the end.
    const auto before = folder().getChildFile ("Mix 1.xml").loadFileAsString();
    open();
    setAll (warmValues);

    const struct
    {
        const char* chosen;
        // Only the preset extension is taken off, whatever its case: "Loud.XML" is saved as
        // Loud.xml, while the other dots stay in the name.
        const char* listed;
    } cases[] { { "Mix 1.5", "Mix 1.5" }, { "Take..2", "Take..2" }, { "~Vintage", "~Vintage" }, { "Loud.XML", "Loud" } };

    for (const auto& c : cases)
    {
        // Outside Windows, JUCE's getChildFile() takes a name with a leading tilde for an absolute
        // path, so "~Vintage" is not passed to it.
        box->saveChosenFile (TemporaryHome::inFolder (folder(), c.chosen));
        pumpMessages();
        EXPECT_TRUE (TemporaryHome::inFolder (folder(), juce::String (c.listed) + ".xml").existsAsFile()) << c.chosen;
        EXPECT_EQ (selectedName(), c.listed);
        EXPECT_EQ (currentPreset(), c.listed);
    }
    EXPECT_EQ (folder().getChildFile ("Mix 1.xml").loadFileAsString(), before);
}

TEST_F (Box, SavingElsewhereOrFailingDoesNotApplyAPresetOfTheSameName)
{
    // Holds other values than those being saved, so that selecting this entry by its name alone
    // would show in the parameters.
    writeUserPreset ("Warm", otherValues);
    open();
    const auto elsewhere = home.documents().getChildFile ("Elsewhere");
    elsewhere.createDirectory();

    // The first target is a folder outside the preset folder, the second lies in a folder that was
    // not created. Both must leave the values and the stored name alone and end with no selection.
    for (const auto& target : { elsewhere.getChildFile ("Warm"), folder().getChildFile ("Missing").getChildFile ("Warm") })
    {
        SCOPED_TRACE (target.getFullPathName());
        processor.variableTree.setProperty ("currentPreset", "before", nullptr);
        setAll (warmValues);
        box->saveChosenFile (target);
        pumpMessages();
        expectValues (getAll(), warmValues);
        EXPECT_EQ (selectedId(), 0);
        EXPECT_EQ (currentPreset(), "before");
    }
    EXPECT_TRUE (elsewhere.getChildFile ("Warm.xml").existsAsFile());
}

TEST_F (Box, ClosingAChooserWithoutAFileRebuildsTheListAndClearsTheSelection)
{
    // An empty File is what a chooser returns when it is dismissed; saving and loading must treat
    // it alike.
    for (auto handler : { &MenuBox::saveChosenFile, &MenuBox::loadChosenFile })
    {
        open();
        choose (idOf ("CLEAN BOOST"));
        // Written after opening, so it can be listed only if the handler rebuilds the list.
        writeUserPreset ("New", warmValues);

        (box.get()->*handler) (juce::File());
        pumpMessages();
        EXPECT_EQ (selectedId(), 0);
        EXPECT_TRUE (listedNames().contains ("New"));
        EXPECT_EQ (box->getLastAppliedId(), MenuBox::noneApplied);

        // The entry that was applied before can be chosen and applied again.
        set (mainID, 10.0f);
        choose (idOf ("CLEAN BOOST"));
        // CLEAN BOOST's own value for this parameter, in place of the 10 set above. It comes back
        // only because the last applied id was cleared along with the selection.
        EXPECT_NEAR (get (mainID), 60.53f, 1.0e-4f);
        ASSERT_TRUE (folder().getChildFile ("New.xml").deleteFile());
    }

    // CLEAN BOOST is selected at this point, so a missing file has to clear the selection just as
    // no file does.
    box->loadChosenFile (folder().getChildFile ("Missing.xml"));
    EXPECT_EQ (selectedId(), 0);
}

TEST_F (Box, LoadingAppliesTheFileAndSelectsItsEntry)
{
    const auto warm = writeUserPreset ("Warm", warmValues);
    open();
    setAwayFromDefaults();

    box->loadChosenFile (warm);
    // Checked before the pump: loading applies the file and selects the entry at once. The values
    // are compared again afterwards, when the selection's notification has been handled.
    expectValues (getAll(), warmValues);
    EXPECT_EQ (selectedName(), "Warm");
    pumpMessages();
    EXPECT_EQ (currentPreset(), "Warm");
    expectValues (getAll(), warmValues);
}

TEST_F (Box, LoadingFromAnotherFolderSelectsThePresetOfThatNameInTheFolder)
{
    writeUserPreset ("Warm", warmValues);
    const auto elsewhere = home.documents().getChildFile ("Elsewhere");
    const auto other = writePreset (elsewhere, "Warm.xml", documentFor (otherValues));
    const auto solo = writePreset (elsewhere, "Solo.xml", documentFor (otherValues));
    open();

    box->loadChosenFile (other);
    // Two steps follow each other: the chosen file's values are set at once, then the pump applies
    // the folder's own Warm, selected by name, and its values replace them.
    expectValues (getAll(), otherValues);
    pumpMessages();
    EXPECT_EQ (selectedName(), "Warm");
    EXPECT_EQ (currentPreset(), "Warm");
    expectValues (getAll(), warmValues);

    // Without a preset of that name the file is applied and nothing is selected.
    box->loadChosenFile (solo);
    pumpMessages();
    expectValues (getAll(), otherValues);
    EXPECT_EQ (selectedId(), 0);
    // Nothing was selected for Solo, so the name stored by the load before it stays.
    EXPECT_EQ (currentPreset(), "Warm");
}

TEST_F (Box, DeleteDoesNothingForInitFactoryPresetsDefaultOrNoSelection)
{
    open();
    // The empty name has id 0 in idOf() and so stands for no selection.
    for (const auto* name : { "INIT", "BOOST DETAILS", "Default", "" })
    {
        choose (idOf (name));
        box->deletePreset();
        EXPECT_EQ (numModalWindows(), 0) << name;
    }
    EXPECT_TRUE (folder().getChildFile ("Default.xml").existsAsFile());
}

TEST_F (Box, DeleteAsksFirstAndOnDeleteFallsBackToInit)
{
    // Cancel comes first because the preset has to survive it to be deleted in the second round.
    const struct
    {
        const char* answer;
        bool deleted;
    } cases[] { { "Cancel", false }, { "Delete", true } };

    const auto warm = writeUserPreset ("Warm", warmValues);
    open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        choose (idOf ("Warm"));
        box->deletePreset();

        ASSERT_EQ (numModalWindows(), 1);
        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "Delete Preset");
        EXPECT_EQ (alert->getDescription(), "Delete Preset. Delete \"Warm\"?");
        EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (alert->getNumButtons(), 2);
        auto* deleteButton = buttonWithText (*alert, "Delete");
        auto* cancelButton = buttonWithText (*alert, "Cancel");
        ASSERT_TRUE (deleteButton != nullptr && cancelButton != nullptr);
        // The order of the child components, with Delete before Cancel, is part of what is
        // expected.
        EXPECT_LT (alert->getIndexOfChildComponent (deleteButton), alert->getIndexOfChildComponent (cancelButton));

        click (buttonWithText (*alert, c.answer));
        EXPECT_EQ (numModalWindows(), 0);
        EXPECT_EQ (warm.existsAsFile(), ! c.deleted);
        EXPECT_EQ (listedNames().contains ("Warm"), ! c.deleted);
        // After deletion INIT is not only selected but applied, so the parameters go to 0; after
        // Cancel everything stays as Warm left it.
        EXPECT_EQ (selectedName(), c.deleted ? "INIT" : "Warm");
        EXPECT_EQ (currentPreset(), c.deleted ? "INIT" : "Warm");
        expectValues (getAll(), c.deleted ? initValues : warmValues);
    }
}

TEST_F (Box, ClosingTheEditorWhileTheConfirmationIsOpenKeepsThePreset)
{
    const auto warm = writeUserPreset ("Warm", warmValues);
    open();
    choose (idOf ("Warm"));
    box->deletePreset();
    ASSERT_EQ (numModalWindows(), 1);
    auto* alert = juce::ModalComponentManager::getInstance()->getModalComponent (0);

    // The alert outlives the box, so its answer arrives when there is no box left to act on it.
    // The click must close the window and leave the file and the stored name as they were.
    box.reset();
    click (buttonWithText (*alert, "Delete"));
    EXPECT_EQ (numModalWindows(), 0);
    EXPECT_TRUE (warm.existsAsFile());
    EXPECT_EQ (currentPreset(), "Warm");
}

TEST_F (Box, FileChoosersCloseWithTheEditor)
{
    // The window count and the title below can be checked only when the chooser is a JUCE
    // component in this process.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the system's chooser runs as a process of its own";

    const struct
    {
        void (MenuBox::*open)();
        const char* title;
    } choosers[] { { &MenuBox::save, "Save preset as..." }, { &MenuBox::load, "Load preset..." } };

    for (const auto& chooser : choosers)
    {
        open();
        choose (idOf ("CLEAN BOOST"));
        (box.get()->*chooser.open)();
        pumpMessages();
        ASSERT_EQ (numModalWindows(), 1);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getModalComponent (0)->getName(), chooser.title);

        // Dismissing it only rebuilds the list.
        juce::ModalComponentManager::getInstance()->getModalComponent (0)->exitModalState (0);
        pumpMessages();
        EXPECT_EQ (selectedId(), 0);

        (box.get()->*chooser.open)();
        pumpMessages();
        // Destroyed while the chooser is still open, which must take the chooser with it; the pump
        // lets pending messages run before the windows are counted.
        box.reset();
        pumpMessages();
        EXPECT_EQ (numModalWindows(), 0) << chooser.title;
    }
}
