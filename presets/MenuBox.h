#pragma once

#include "presets/PresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PluginProcessor;

namespace lumbrel::gui
{
// The preset browser strip: a combo box with the preset list between two click areas that
// step to the previous and next preset. Message thread only.
class MenuBox : public juce::Component
{
public:
    explicit MenuBox (PluginProcessor& owner);
    ~MenuBox() override;

    void resized() override;

    // The editor's Save, Load and Delete buttons. Each opens a dialog and returns at once.
    void save();
    void load();
    void deletePreset();

    // What happens when the dialogs close. The dialogs call these only while the menu box exists.
    void saveChosenFile (const juce::File& chosen);
    void loadChosenFile (const juce::File& chosen);
    void deleteConfirmed (int result, const juce::File& file);

    void refreshPresetList();
    void applySelectedPreset();
    void selectStoredPreset();
    // Shows the preset the settings name now (another set's, after an A/B switch or its undo),
    // or no selection when they name none that the list holds. Applies nothing.
    void showStoredPreset();
    void selectPrevious();
    void selectNext();
    void selectByFileName (const juce::String& fileNameWithExtension);

    const std::vector<PresetEntry>& getPresetList() const noexcept { return presetList; }
    int getLastAppliedId() const noexcept { return lastAppliedId; }
    juce::ComboBox& getPresetBox() noexcept { return presetBox; }

    // No entry has been applied since the list was built.
    static constexpr int noneApplied = -1000;

    // The settings node's property naming the preset-list entry last chosen.
    static const juce::Identifier currentPresetProperty;
    // Each preset applied is one undo step of this name ("Undo Preset").
    static const juce::String presetStepName;

private:
    void openChooser (const juce::String& title, int chooserFlags, void (MenuBox::*whenClosed) (const juce::File&));
    const PresetEntry* entryForId (int itemId) const;
    void appendEntry (PresetEntry entry, juce::PopupMenu& menu);
    void resetParametersToDefaults();

    PluginProcessor& processor;
    juce::ComboBox presetBox;
    juce::TextButton previousButton;
    juce::TextButton nextButton;

    // The combo box shows only the centred preset name; its pop-up menu is dark with light text.
    class MenuLAF : public juce::LookAndFeel_V4
    {
    public:
        MenuLAF();
        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                const juce::Colour* textColour) override;
        juce::Font getPopupMenuFont() override;
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    };

    // The previous and next buttons are invisible click areas over the editor's picture.
    class ButtonLAF : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    };

    // After the children they draw, so the destructor can detach them first.
    MenuLAF menuLookAndFeel;
    ButtonLAF buttonLookAndFeel;
    PresetLibrary library;
    juce::String folderForChooser;
    juce::Array<juce::File> userFiles;
    std::vector<PresetEntry> presetList;
    std::unique_ptr<juce::FileChooser> fileChooser;
    int lastAppliedId = noneApplied;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBox)
};
} // namespace lumbrel::gui
