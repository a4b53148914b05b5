/*
 * Shows the presets in a combo box between two step buttons, and applies, saves, loads and deletes
 * them. The box's item ids are positions in presetList plus one, so refreshPresetList rebuilds
 * both together. A choice by the user, a step button or selectByFileName reaches
 * applySelectedPreset through the box's onChange; lastAppliedId makes it skip an id already
 * applied or merely shown. The applied name is kept in the processor's variableTree, from which
 * selectStoredPreset restores the display without applying anything. File choosers and the delete
 * prompt answer later, through callbacks holding a SafePointer.
 */
#include "presets/MenuBox.h"

#include "plugin/PluginProcessor.h"
#include "plugin/UndoSteps.h"
#include "widgets/Fonts.h"

#include <algorithm>

namespace lumbrel::gui
{
namespace
{
const juce::String presetPattern { "*.xml" };
const juce::String presetExtension { ".xml" };
// The preset that every folder keeps; it cannot be deleted from the menu.
const juce::String defaultPresetName { "Default" };
} // namespace

// The preset is remembered by name, because item ids are handed out afresh on each refresh.
// Changing this key would leave names stored under the old one unread.
const juce::Identifier MenuBox::currentPresetProperty { "currentPreset" };
const juce::String MenuBox::presetStepName { "Preset" };

MenuBox::MenuBox (PluginProcessor& owner)
    : processor (owner),
      library (owner.treeState, owner.variableTree)
{
    // The folder is ensured before refreshPresetList searches it for the user's files.
    library.ensurePresetFolder();
    folderForChooser = library.folderPath;
    refreshPresetList();

    presetBox.setJustificationType (juce::Justification::centred);
    presetBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xfff5f5f5));
    for (auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId, juce::ComboBox::buttonColourId,
                     juce::ComboBox::arrowColourId, juce::ComboBox::focusedOutlineColourId })
        presetBox.setColour (id, juce::Colours::transparentBlack);
    presetBox.setLookAndFeel (&menuLookAndFeel);
    addAndMakeVisible (presetBox);
    presetBox.onChange = [this] { applySelectedPreset(); };

    for (auto* button : { &previousButton, &nextButton })
    {
        for (int id : { (int) juce::TextButton::textColourOffId, (int) juce::TextButton::textColourOnId, (int) juce::TextButton::buttonColourId,
                        (int) juce::TextButton::buttonOnColourId, (int) juce::ComboBox::outlineColourId })
            button->setColour (id, juce::Colours::transparentBlack);
        button->setLookAndFeel (&buttonLookAndFeel);
        addAndMakeVisible (button);
    }
    previousButton.onClick = [this] { selectPrevious(); };
    nextButton.onClick = [this] { selectNext(); };

    // Last, because it looks the stored name up in the filled list. It selects without a
    // notification, so opening the editor does not overwrite the current parameter values.
    selectStoredPreset();
}

MenuBox::~MenuBox()
{
    // A component must not keep a pointer to a look-and-feel that has been destroyed, so all three
    // are detached before any member goes.
    presetBox.setLookAndFeel (nullptr);
    previousButton.setLookAndFeel (nullptr);
    nextButton.setLookAndFeel (nullptr);
}

void MenuBox::resized()
{
    const auto width = (double) getWidth();
    const auto height = getHeight();
    // The shares add up to the full width: at 200 pixels the buttons get 28 each and the box 144.
    previousButton.setBounds (0, 0, juce::roundToInt (width * 0.14), height);
    presetBox.setBounds (previousButton.getRight(), 0, juce::roundToInt (width * 0.72), height);
    nextButton.setBounds (presetBox.getRight(), 0, juce::roundToInt (width * 0.14), height);
}

const PresetEntry* MenuBox::entryForId (int itemId) const
{
    // Id 0 is the combo box's "nothing selected". With 5 entries, ids 1 to 5 map to indices 0 to
    // 4, and 6 gives nullptr. The returned pointer goes stale as soon as presetList is refilled.
    if (itemId <= 0 || itemId > (int) presetList.size())
        return nullptr;

    return &presetList[(size_t) itemId - 1];
}

void MenuBox::appendEntry (PresetEntry entry, juce::PopupMenu& menu)
{
    presetList.push_back (std::move (entry));
    // The id is the list's size after the push, which is what entryForId undoes. The name is read
    // from the stored entry, as the parameter has been moved from.
    menu.addItem ((int) presetList.size(), presetList.back().name);
}

void MenuBox::refreshPresetList()
{
    presetList.clear();
    userFiles.clear();
    // The notification arrives later and applySelectedPreset reads the id selected by then: 0
    // finds no entry and does nothing, while an id set in the meantime is handled as that choice.
    presetBox.clear (juce::sendNotificationAsync);
    // The old item ids may name other entries now, and the box shows no selection: whatever is
    // chosen next is applied, even the entry that was applied before.
    lastAppliedId = noneApplied;

    userFiles = PresetLibrary::findPresetFiles (library.folderPath);

    auto& topLevel = *presetBox.getRootMenu();
    juce::PopupMenu factoryMenu, userMenu;
    for (auto& entry : PresetLibrary::listPresets (userFiles))
    {
        // Ids follow the order of the listing, whichever menu an entry lands in, so they need not
        // rise from top to bottom of the menu.
        auto& menu = entry.isInit ? topLevel : (entry.isFactory ? factoryMenu : userMenu);
        appendEntry (std::move (entry), menu);
        if (&menu == &topLevel)
            topLevel.addSeparator();
    }

    // addSubMenu takes its own copy of the menu, so both submenus are attached only once the loop
    // has filled them. An empty Factory menu is left out, while User is shown even when empty.
    if (factoryMenu.getNumItems() > 0)
        topLevel.addSubMenu ("Factory", factoryMenu);

    topLevel.addSubMenu ("User", userMenu);
}

void MenuBox::applySelectedPreset()
{
    const auto id = presetBox.getSelectedId();
    const auto* entry = entryForId (id);
    // Covers a cleared box (id 0) and a repeated notification for the entry already applied, which
    // would otherwise discard edits made since.
    if (entry == nullptr || id == lastAppliedId)
        return;

    // Set before the preset is applied, so that a further notification for this id during or after
    // the change is ignored.
    lastAppliedId = id;

    // The parameter changes are made inside one named undo step. The entry points into presetList,
    // so nothing run here may refresh the list before the name is read below.
    undoSteps::record (processor.treeState, presetStepName, [&]
    {
        if (entry->isInit)
            resetParametersToDefaults();
        else if (entry->isFactory)
            library.applyPresetData (entry->data, entry->size);
        else
            library.loadPresetFile (entry->path);
    });

    // With no undo manager passed, the stored name is not itself an undoable change;
    // showStoredPreset brings the box back in line with whatever the tree holds.
    if (processor.variableTree.isValid())
        processor.variableTree.setProperty (currentPresetProperty, entry->name, nullptr);
}

void MenuBox::resetParametersToDefaults()
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
}

void MenuBox::selectStoredPreset()
{
    if (! processor.variableTree.isValid())
        return;

    const auto stored = processor.variableTree[currentPresetProperty].toString();
    if (stored.isEmpty())
        return;

    // The project already holds the preset's values: only the box shows it again.
    const auto found = std::find_if (presetList.begin(), presetList.end(),
                                     [&] (const PresetEntry& entry) { return entry.name == stored; });
    // A stored name without an entry, such as that of a deleted file, leaves the selection as it
    // is. Where several entries share the name, the first in the list is shown.
    if (found == presetList.end())
        return;

    // Marking the id as applied goes with the silent selection: a notification still pending from
    // an earlier clear then finds nothing to apply. An entry at index 2 gets id 3.
    lastAppliedId = (int) std::distance (presetList.begin(), found) + 1;
    presetBox.setSelectedId (lastAppliedId, juce::dontSendNotification);
}

void MenuBox::showStoredPreset()
{
    // Cleared first, so that the box ends up empty rather than showing the former preset when the
    // stored name matches no entry.
    presetBox.setSelectedId (0, juce::dontSendNotification);
    lastAppliedId = noneApplied;
    selectStoredPreset();
}

void MenuBox::selectPrevious()
{
    const auto index = presetBox.getSelectedItemIndex();
    // Wraps from the first item to the last. Nothing selected counts as index -1 and also leads to
    // the last: with 5 items, both 0 and -1 give 4, and 3 gives 2.
    const auto target = index <= 0 ? presetBox.getNumItems() - 1 : index - 1;
    presetBox.setSelectedItemIndex (target, juce::sendNotificationAsync);
}

void MenuBox::selectNext()
{
    const auto index = presetBox.getSelectedItemIndex();
    // Wraps from the last item to the first, and an empty selection (-1) starts at 0. With 5
    // items, 3 gives 4 and 4 gives 0.
    const auto target = index < presetBox.getNumItems() - 1 ? index + 1 : 0;
    presetBox.setSelectedItemIndex (target, juce::sendNotificationAsync);
}

void MenuBox::save()
{
    // Files must be selectable so that an existing preset can be picked and replaced.
    openChooser ("Save preset as...",
                 juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                 &MenuBox::saveChosenFile);
}

void MenuBox::load()
{
    openChooser ("Load preset...",
                 juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                 &MenuBox::loadChosenFile);
}

void MenuBox::openChooser (const juce::String& title, int chooserFlags, void (MenuBox::*whenClosed) (const juce::File&))
{
    // The chooser is a member because it must outlive this call: destroying it would end the
    // dialogue before its callback runs. Opening another replaces the former one.
    fileChooser = std::make_unique<juce::FileChooser> (title, PresetLibrary::fileAt (folderForChooser), presetPattern, true);
    fileChooser->launchAsync (chooserFlags, [box = SafePointer<MenuBox> (this), whenClosed] (const juce::FileChooser& chooser)
                              {
                                  // The box may be gone by the time the dialogue closes; the
                                  // member function is then not called. A cancelled dialogue
                                  // passes an empty File, which both handlers check for.
                                  if (auto* menuBox = box.getComponent())
                                      (menuBox->*whenClosed) (chooser.getResult());
                              });
}

void MenuBox::saveChosenFile (const juce::File& chosen)
{
    if (chosen == juce::File())
    {
        refreshPresetList();
        return;
    }

    // A missing ".xml" is added rather than replacing whatever follows the name's last dot, so
    // that "Mix 1.5" does not silently replace the preset "Mix 1".
    const auto target = chosen.hasFileExtension (presetExtension) ? chosen
                                                                  : juce::File (chosen.getFullPathName() + presetExtension);
    const auto written = library.savePreset (target);
    // Rebuilds the list so that a newly written file has an entry to select. It also resets
    // lastAppliedId, so the selection below is applied even when the same preset was current
    // before.
    refreshPresetList();

    // Selecting applies the entry. Only the file just written may be selected: an entry that
    // merely shares its name would replace the settings that were just saved.
    if (written != juce::File() && written.getParentDirectory() == PresetLibrary::fileAt (library.folderPath))
        selectByFileName (written.getFileName());
}

void MenuBox::loadChosenFile (const juce::File& chosen)
{
    if (chosen == juce::File() || ! chosen.exists())
    {
        refreshPresetList();
        return;
    }

    // Recorded under the same step name as a choice from the menu, so undo treats both alike.
    undoSteps::record (processor.treeState, presetStepName, [&] { library.loadPresetFile (chosen.getFullPathName()); });
    refreshPresetList();
    selectByFileName (chosen.getFileName());
}

void MenuBox::selectByFileName (const juce::String& fileNameWithExtension)
{
    for (size_t i = 0; i < presetList.size(); ++i)
    {
        // Only user entries have a file.
        const auto& path = presetList[i].path;
        if (path.isNotEmpty() && PresetLibrary::fileAt (path).getFileName() == fileNameWithExtension)
        {
            // Index plus one is the item id. The notification is asynchronous, so
            // applySelectedPreset runs after the caller has finished.
            presetBox.setSelectedId ((int) i + 1, juce::sendNotificationAsync);
            return;
        }
    }
}

void MenuBox::deletePreset()
{
    const auto* entry = entryForId (presetBox.getSelectedId());
    // Factory entries cannot be deleted, and with nothing selected there is no entry at all.
    if (entry == nullptr || entry->isFactory)
        return;

    const auto file = PresetLibrary::fileAt (entry->path);
    if (! file.existsAsFile())
        return;

    const auto name = file.getFileNameWithoutExtension();
    if (name == defaultPresetName)
        return;

    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle ("Delete Preset")
                             .withMessage ("Delete \"" + name + "\"?")
                             .withButton ("Delete")
                             .withButton ("Cancel");

    // The message box can outlive the menu box when the editor closes while it is open; its
    // answer is then ignored and nothing is deleted.
    juce::AlertWindow::showAsync (options, [box = SafePointer<MenuBox> (this), file] (int result)
                                  {
                                      if (auto* menuBox = box.getComponent())
                                          menuBox->deleteConfirmed (result, file);
                                  });
}

void MenuBox::deleteConfirmed (int result, const juce::File& file)
{
    // Delete is the first of the two buttons and answers 1; any other result leaves the file in
    // place.
    if (result != 1)
        return;

    // Checked again, since the file can disappear while the prompt is open.
    if (file.existsAsFile())
        file.deleteFile();

    refreshPresetList();

    // This applies the first item, as the refresh has reset lastAppliedId: after a deletion the
    // parameters move to that preset.
    if (presetBox.getNumItems() > 0)
        presetBox.setSelectedItemIndex (0, juce::sendNotificationAsync);
}
//==============================================================================
MenuBox::MenuLAF::MenuLAF()
{
    // Colours are written alpha first: 0x24ffffff is white at 36/255, about 14 % opacity, which
    // tints the background under a highlighted item.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff121212));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xfff5f5f5));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0x99f5f5f5));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x24ffffff));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));
}

void MenuBox::MenuLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (juce::Colour (0x14ffffff));
    g.drawRect (0, 0, width, height, 1);
}

void MenuBox::MenuLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                          bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                          const juce::String& shortcutKeyText, const juce::Drawable*, const juce::Colour* textColour)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (isSeparator)
    {
        g.setColour (juce::Colour (0x1fffffff));
        g.fillRect (x + 8, y + h / 2, juce::jmax (0, w - 16), 1);
        return;
    }

    // The colour left set by either branch also paints the dot, the arrow and the text below. A
    // highlighted but inactive item takes the second branch and is drawn dimmed, without a
    // highlight.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle ((float) (x + 3), (float) (y + 1), (float) juce::jmax (0, w - 6), (float) juce::jmax (0, h - 2), 3.0f);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.4f));
    }

    const auto font = getPopupMenuFont();
    g.setFont (font);

    auto textWidth = juce::jmax (0, w - 30);
    const auto textHeight = juce::jmax (0, h - 2);
    auto textX = x + 15;

    // The current preset gets a dot before its name.
    if (isTicked)
    {
        // The dot takes a square as wide as the item is high, and the name moves right by as much.
        // For w = 200 and h = 24, the text starts at x + 15 with width 170; the dot's left edge is
        // at x + 24, and the name then starts at x + 39 with width 146.
        const auto dotSpace = juce::jmin (textWidth, h);
        g.fillEllipse ((float) (x + 15 + (dotSpace - 5) / 2), (float) (y + 1 + (textHeight - 5) / 2), 5.0f, 5.0f);
        textWidth -= dotSpace;
        textX += dotSpace;
    }

    if (hasSubMenu)
    {
        const auto half = (float) h * 0.5f;
        // Half the item's height is taken from the right of the text for the arrow. In the same
        // example 146 becomes 134, and the arrow starts at x + 39 + 134 = x + 173, the same place
        // as without a dot. The jmin keeps the width from going negative in a narrow menu.
        textWidth -= juce::jmin (textWidth, (int) half);
        const auto arrowX = (float) (textX + textWidth);
        const auto centreY = (float) (y + h / 2);
        juce::Path arrow;
        arrow.startNewSubPath (arrowX, centreY - half * 0.25f);
        arrow.lineTo (arrowX + half * 0.4f, centreY);
        arrow.lineTo (arrowX, centreY + half * 0.25f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    const juce::Rectangle<int> textArea (textX, y + 1, textWidth, textHeight);
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (font.withHeight (12.0f));
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

juce::Font MenuBox::MenuLAF::getPopupMenuFont()
{
    return ostrane::gui::widgets::popupMenuFont();
}

void MenuBox::MenuLAF::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                                     int buttonW, int buttonH, juce::ComboBox& box)
{
    LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
}

juce::Font MenuBox::MenuLAF::getComboBoxFont (juce::ComboBox& box)
{
    // The font follows the box's height but never drops below 12: a height of 40 gives 16, while
    // 24 would give 9.6 and is raised to 12.
    return ostrane::gui::widgets::comboBoxFont (juce::jmax (12.0f, (float) box.getHeight() * 0.4f));
}

void MenuBox::MenuLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label covers the whole box, including the arrow's part, so that the centred name sits in
    // the middle of the full width.
    label.setBounds (0, 0, box.getWidth(), box.getHeight());
    label.setFont (getComboBoxFont (box));
}
} // namespace lumbrel::gui
