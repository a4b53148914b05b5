#include "plugin/PluginEditor.h"

#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "plugin/SettingFlags.h"
#include "plugin/UndoSteps.h"
#include "widgets/Fonts.h"

namespace
{
constexpr int editorWidth = 793;
constexpr int editorHeight = 520;
// The background picture's coordinate space; at 100 % one of its units is about 0.39 window pixels
// (793 / 2048).
constexpr double designWidth = 2048.0;
constexpr double designHeight = 1343.0;

// Each slot indexes buttons, buttonImages and buttonBounds alike, so a new or moved entry must
// change in all three: bypassButton is 4, the last image and the bounds at x 1908.
enum ButtonSlot
{
    undoButton,
    deleteButton,
    loadButton,
    saveButton,
    bypassButton
};

// Steps a user can count, on the parameters' 0.01 grid.
using ControlSetting = PluginEditor::ControlSetting;
// Row i sets up mainSliders[i] and its attachment, selects filmstrip i and is placed by
// knobBounds[i], so these tables must keep one order.
const ControlSetting knobSettings[] { { bodyID, "", 1.0, 0.1 },
                                      { air1ID, "", 0.1, 0.01 },
                                      { clipDrive1ID, "", 0.5, 0.05 },
                                      { punchID, "", 0.05, 0.01 },
                                      { mainID, "", 1.0, 0.1 } };
const ControlSetting faderSettings[] { { inputID, "dB", 0.5, 0.05 }, { outputID, "dB", 0.5, 0.05 } };

// The chosen size, in percent, as a property of the settings node.
const juce::Identifier editorSizeProperty { "editorSize" };
constexpr int designSizePercent = 100;

// Bounds in the background picture's design space, in the order children are placed.
const juce::Rectangle<int> knobBounds[] { { 361, 876, 245, 247 }, { 1440, 877, 244, 244 }, { 420, 324, 200, 201 },
                                              { 1425, 322, 201, 201 }, { 768, 485, 508, 515 } };
const juce::Rectangle<int> faderBounds[] { { 0, 67, 292, 1276 }, { 1745, 85, 303, 1257 } };
const juce::Rectangle<int> meterBounds[] { { 90, 278, 20, 969 }, { 1938, 278, 20, 969 } };
const juce::Rectangle<int> buttonBounds[] { { 509, 31, 84, 84 }, { 1455, 31, 84, 84 }, { 1350, 31, 84, 84 },
                                                { 614, 31, 84, 84 }, { 1908, 37, 72, 72 } };
const juce::Rectangle<int> menuBoxBounds { 721, 32, 608, 83 };
// Under the logo.
const juce::Rectangle<int> oversamplingLabelBounds { 46, 106, 300, 36 };
// The A/B area: on the panel below the Ignite knob's name, between Weight and Air.
const juce::Rectangle<int> abSwitchBounds { 764, 1150, 200, 76 };
const juce::Rectangle<int> matchToggleBounds { 984, 1150, 300, 76 };

const juce::String linkTrimsName { "Link Input and Output" };
const juce::String matchLoudnessName { "Match loudness" };
// The undo step of an Input move that Output followed.
const juce::String linkedTrimsStepName { juce::String (inputName) + " and " + outputName };

const juce::KeyPress undoKey { 'z', juce::ModifierKeys::commandModifier, 0 };
const juce::KeyPress redoKey { 'z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0 };
#if ! JUCE_MAC
const juce::KeyPress otherRedoKey { 'y', juce::ModifierKeys::commandModifier, 0 };
#endif

// Maps picture coordinates to the given size, rounding position and extent separately. The first
// knob, { 361, 876, 245, 247 }, becomes { 140, 339, 95, 96 } at 793 by 520.
juce::Rectangle<int> scaled (juce::Rectangle<int> design, int width, int height)
{
    return { juce::roundToInt (design.getX() * (1.0 / designWidth) * width),
             juce::roundToInt (design.getY() / designHeight * height),
             juce::roundToInt (design.getWidth() * (1.0 / designWidth) * width),
             juce::roundToInt (design.getHeight() / designHeight * height) };
}
} // namespace

PluginEditor::PluginEditor (PluginProcessor& owner)
    : AudioProcessorEditor (owner),
      audioProcessor (owner),
      buttonImages { images.undoButton, images.deleteButton, images.loadButton, images.saveButton, images.bypassButton },
      menuBox (owner),
      comparison (owner),
      linkedTrims (*owner.treeState.getParameter (inputID), *owner.treeState.getParameter (outputID)),
      matchToggle (matchLoudnessName)
{
    // Clicks on the background reach the editor, for its context menu.
    controlLayer.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (controlLayer);

    initMainSliders();
    initButtons();
    for (auto& meter : meters)
        controlLayer.addAndMakeVisible (meter);
    initIOSliders();
    buttons[bypassButton].toFront (false);
    controlLayer.addAndMakeVisible (menuBox);
    oversamplingLabel.setFont (ostrane::gui::widgets::controlTextFont().withHeight (10.0f));
    oversamplingLabel.setColour (juce::Label::textColourId, juce::Colour (0xffe07a3f));
    oversamplingLabel.setJustificationType (juce::Justification::centredLeft);
    oversamplingLabel.setInterceptsMouseClicks (false, false);
    controlLayer.addChildComponent (oversamplingLabel);
    showOversampling();
    abSwitch.onClick = [this] { switchSets(); };
    matchToggle.onClick = [this]
    { setSetting (settingFlags::matchLoudness, ! settingFlags::isOn (audioProcessor.variableTree, settingFlags::matchLoudness)); };
    for (auto* panelButton : std::initializer_list<ostrane::gui::widgets::PanelButton*> { &abSwitch, &matchToggle })
    {
        panelButton->onMenuRequest = [this] { showBackgroundMenu(); };
        controlLayer.addAndMakeVisible (panelButton);
    }
    showComparison();
    // The read-out last, above every control it labels.
    controlLayer.addChildComponent (readout);
    startTimer (33);

    setResizable (false, false);
    getConstrainer()->setFixedAspectRatio (1.525);
    applySize (storedSizePercent());
}

PluginEditor::~PluginEditor()
{
    stopTimer();
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);
}

// Accepts only an integer listed in sizesPercent; a missing property, a text value or a number
// such as 110 gives 100.
int PluginEditor::storedSizePercent() const
{
    const auto& stored = audioProcessor.variableTree.getProperty (editorSizeProperty);
    for (const auto percent : sizesPercent)
        if (stored.isInt() && (int) stored == percent)
            return percent;
    return designSizePercent;
}

void PluginEditor::setSizePercent (int percent)
{
    // No undo manager is passed, so a resize is not an undo step.
    audioProcessor.variableTree.setProperty (editorSizeProperty, percent, nullptr);
    // Reading the value back, rather than passing percent on, makes an unlisted size fall back to
    // 100 here just as it does on the next tick.
    applySize (storedSizePercent());
}

void PluginEditor::applySize (int percent)
{
    // sizePercent starts at 0, which storedSizePercent() never returns, so the constructor's call
    // goes through; later the timer's calls end here unless the size has changed.
    if (percent == sizePercent)
        return;
    sizePercent = percent;
    // The controls keep their design layout and are drawn through the scale, so the art and the
    // text are rendered at the window's own resolution. A host's scale multiplies this one.
    const auto scale = (float) percent / (float) designSizePercent;
    controlLayer.setTransform (juce::AffineTransform::scale (scale));
    // Rounded to whole pixels: 75 % gives 595 by 390.
    setSize (juce::roundToInt ((float) editorWidth * scale), juce::roundToInt ((float) editorHeight * scale));
}

juce::PopupMenu PluginEditor::createBackgroundMenu()
{
    juce::PopupMenu menu;
    const auto addAction = [&menu, editor = SafePointer<PluginEditor> (this)] (const juce::String& text, bool enabled, bool ticked,
                                                                             const juce::String& shortcut, auto action)
    {
        juce::PopupMenu::Item item (text);
        item.setEnabled (enabled).setTicked (ticked).setAction ([editor, action]
                                                                {
                                                                    if (editor != nullptr)
                                                                        action (*editor);
                                                                });
        item.shortcutKeyDescription = shortcut;
        menu.addItem (std::move (item));
    };

    const auto& history = audioProcessor.undoManager;
    const auto named = [] (const juce::String& verb, const juce::String& step) { return step.isEmpty() ? verb : verb + " " + step; };
    addAction (named ("Undo", history.getUndoDescription()), history.canUndo(), false, undoKey.getTextDescriptionWithIcons(),
               [] (PluginEditor& e) { e.undo(); });
    addAction (named ("Redo", history.getRedoDescription()), history.canRedo(), false, redoKey.getTextDescriptionWithIcons(),
               [] (PluginEditor& e) { e.redo(); });
    menu.addSeparator();
    using Set = AbComparison::Set;
    const auto setsDiffer = comparison.setsDiffer();
    for (const auto& [from, to] : { std::pair { Set::a, Set::b }, std::pair { Set::b, Set::a } })
        addAction (AbComparison::copyStepName (from, to), setsDiffer, false, {},
                   [from = from, to = to] (PluginEditor& e) { e.copySets (from, to); });
    menu.addSeparator();
    for (const auto* flag : { &settingFlags::matchLoudness, &settingFlags::linkTrims })
    {
        const auto on = settingFlags::isOn (audioProcessor.variableTree, *flag);
        addAction (settingName (*flag), true, on, {}, [flag, on] (PluginEditor& e) { e.setSetting (*flag, ! on); });
    }
    menu.addSeparator();

    menu.addSectionHeader ("Editor size");
    for (const auto percent : sizesPercent)
        menu.addItem (juce::String (percent) + " %", true, percent == sizePercent,
                      [editor = SafePointer<PluginEditor> (this), percent]
                      {
                          if (editor != nullptr)
                              editor->setSizePercent (percent);
                      });

    // Each item changes one of the pair as it stands when chosen.
    const auto choose = [editor = SafePointer<PluginEditor> (this)] (auto change)
    {
        return [editor, change]
        {
            if (editor == nullptr)
                return;
            auto choice = editor->audioProcessor.getOversampling();
            change (choice);
            editor->audioProcessor.setOversampling (choice);
            editor->showOversampling();
        };
    };
    const auto current = audioProcessor.getOversampling();
    juce::PopupMenu playing, offline;
    for (const auto factor : OversamplingChoice::playingFactors)
        playing.addItem (juce::String (factor) + "x", true, factor == current.playing,
                         choose ([factor] (OversamplingChoice& c) { c.playing = factor; }));
    for (const auto factor : OversamplingChoice::offlineFactors)
        offline.addItem (factor == OversamplingChoice::sameAsPlaying ? juce::String ("Same as playing") : juce::String (factor) + "x",
                         true, factor == current.offline, choose ([factor] (OversamplingChoice& c) { c.offline = factor; }));
    menu.addSeparator();
    menu.addSubMenu ("Oversampling", playing);
    menu.addSubMenu ("Offline render", offline);
    return menu;
}

void PluginEditor::showOversampling()
{
    const auto factor = audioProcessor.getOversampling().playing;
    oversamplingLabel.setText ("OVERSAMPLING " + juce::String (factor) + "x", juce::dontSendNotification);
    // Compared with a default-constructed choice, so the hidden case follows the default if that
    // changes.
    oversamplingLabel.setVisible (factor != OversamplingChoice {}.playing);
}

void PluginEditor::showBackgroundMenu()
{
    createBackgroundMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

const juce::String& PluginEditor::settingName (const juce::Identifier& flag)
{
    return flag == settingFlags::matchLoudness ? matchLoudnessName : linkTrimsName;
}

void PluginEditor::setSetting (const juce::Identifier& flag, bool on)
{
    settingFlags::set (audioProcessor, flag, on, settingName (flag));
    showComparison();
}

void PluginEditor::showComparison()
{
    abSwitch.showActive (comparison.getActive() == AbComparison::Set::b);
    matchToggle.setToggleState (settingFlags::isOn (audioProcessor.variableTree, settingFlags::matchLoudness), juce::dontSendNotification);
}

void PluginEditor::switchSets()
{
    comparison.switchSets();
    menuBox.showStoredPreset();
    showComparison();
}

void PluginEditor::copySets (AbComparison::Set from, AbComparison::Set to)
{
    comparison.copy (from, to);
    menuBox.showStoredPreset();
    showComparison();
}

void PluginEditor::undo() { stepThroughHistory (false); }

void PluginEditor::redo() { stepThroughHistory (true); }

void PluginEditor::stepThroughHistory (bool forward)
{
    // Only a step that brings another preset's name changes what the preset box shows: after a
    // cancelled file chooser it stays empty.
    const auto& presetProperty = lumbrel::gui::MenuBox::currentPresetProperty;
    const auto presetBefore = audioProcessor.variableTree.getProperty (presetProperty);
    if (! (forward ? audioProcessor.undoManager.redo() : audioProcessor.undoManager.undo()))
        return;
    if (audioProcessor.variableTree.getProperty (presetProperty) != presetBefore)
        menuBox.showStoredPreset();
    showComparison();
    // A step may bring back a setting or the other A/B set, which the host keeps with the project.
    audioProcessor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

bool PluginEditor::historyKey (const juce::KeyPress& key)
{
    if (key == undoKey)
        undo();
    else if (key == redoKey)
        redo();
#if ! JUCE_MAC
    else if (key == otherRedoKey)
        redo();
#endif
    else
        return false;
    return true;
}

bool PluginEditor::keyPressed (const juce::KeyPress& key)
{
    return historyKey (key);
}

void PluginEditor::parentHierarchyChanged()
{
    // Keys reach a component only from the one that has the keyboard, up through its parents;
    // while none of ours has it, the window's own component gets them.
    auto* window = getTopLevelComponent();
    if (window == this)
        window = nullptr;
    if (window == keyWindow.getComponent())
        return;
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);
    keyWindow = window;
    if (window != nullptr)
        window->addKeyListener (&windowKeys);
}

void PluginEditor::gestureStarted (const juce::String& stepName)
{
    // The slider attachment has just opened a step for the gesture.
    audioProcessor.undoManager.setCurrentTransactionName (stepName);
}

void PluginEditor::gestureEnded (const juce::String& stepName)
{
    undoSteps::close (audioProcessor.treeState, stepName);
}

void PluginEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return showBackgroundMenu();
    // A click on the background takes the keyboard from the control that has it.
    if (auto* focused = getCurrentlyFocusedComponent(); focused != nullptr && isParentOf (focused))
        focused->giveAwayKeyboardFocus();
}

template <typename FilmstripWidget>
void PluginEditor::initSlider (FilmstripWidget& slider, int filmstripIndex, const ControlSetting& setting,
                               std::unique_ptr<SliderAttachment>& attachment)
{
    // Knobs and faders alike react to vertical drags from where they were, without jumping.
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setComponentID (setting.parameterId);
    controlLayer.addAndMakeVisible (slider);
    slider.filmstripIndex = filmstripIndex;
    slider.repaint();
    attachment = std::make_unique<SliderAttachment> (audioProcessor.treeState, setting.parameterId, slider);
    // Ctrl/Cmd-click returns to the default as a double-click does.
    slider.setDoubleClickReturnValue (true, slider.getDoubleClickReturnValue(), juce::ModifierKeys::commandModifier);
    if (auto* parameter = audioProcessor.treeState.getParameter (setting.parameterId))
        slider.description = { parameter->getName (64), setting.unit, setting.step, setting.fineStep };
    // Each drag, key, wheel notch or typed value becomes its own undo step, named after the control.
    slider.onDragStart = [this, name = slider.description.name] { gestureStarted (name); };
    slider.onDragEnd = [this, name = slider.description.name] { gestureEnded (name); };
    readout.watch (slider);
}

void PluginEditor::initMainSliders()
{
    for (size_t i = 0; i < mainSliders.size(); ++i)
        initSlider (mainSliders[i], (int) i, knobSettings[i], mainAttachments[i]);
}

void PluginEditor::initButtons()
{
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const auto& image = buttonImages[i];
        buttons[i].setImages (true, true, true,
                              image, 1.0f, juce::Colour (0x00000000),
                              image, 1.0f, juce::Colour (0x40ffffff),
                              image, 0.85f, juce::Colour (0x40000000), 0.0f);
        buttons[i].setClickingTogglesState (false);
        controlLayer.addAndMakeVisible (buttons[i]);
    }
    buttons[bypassButton].setClickingTogglesState (true);
    buttons[loadButton].onClick = [this] { menuBox.load(); };
    buttons[saveButton].onClick = [this] { menuBox.save(); };
    buttons[deleteButton].onClick = [this] { menuBox.deletePreset(); };
    buttons[undoButton].onClick = [this] { undo(); };
    // The attachment has set the parameter by the time the click's own callback runs. The same
    // callback runs when the attachment shows a change made elsewhere (automation, a restore on
    // another thread), from inside the parameter's notification: only a press of the user's
    // (the button held down first, by the pointer or a key) is a step of the history.
    buttons[bypassButton].onStateChange = [this]
    {
        // Released over the button it clicks; moved off while held it does not.
        const auto state = buttons[bypassButton].getState();
        bypassPressed = state == juce::Button::buttonDown || (bypassPressed && state == juce::Button::buttonOver);
    };
    buttons[bypassButton].onClick = [this]
    {
        if (std::exchange (bypassPressed, false))
            gestureEnded (bypassName);
    };
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (audioProcessor.treeState, bypassID,
                                                                                              buttons[bypassButton]);
}

void PluginEditor::initIOSliders()
{
    for (size_t i = 0; i < ioSliders.size(); ++i)
        initSlider (ioSliders[i], (int) i, faderSettings[i], ioAttachments[i]);

    // A user's Input gesture that Output follows while the trims are linked: one step for both.
    auto& input = ioSliders[0];
    input.onDragStart = [this]
    {
        gestureStarted (inputName);
        linkedTrims.inputGestureStarted (settingFlags::isOn (audioProcessor.variableTree, settingFlags::linkTrims));
    };
    input.onValueChange = [this] { linkedTrims.inputMoved(); };
    input.onDragEnd = [this] { gestureEnded (linkedTrims.inputGestureEnded() ? linkedTrimsStepName : juce::String (inputName)); };
}

void PluginEditor::paint (juce::Graphics& g)
{
    // Keeps the window dark if the picture is not valid. Stretching a valid one hardly distorts
    // it, since 2048 / 1343 and 793 / 520 are both about 1.525.
    g.fillAll (juce::Colour (0xff0c0c0c));
    if (const auto& background = images.getBackground(); background.isValid())
        g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void PluginEditor::resized()
{
    controlLayer.setBounds (0, 0, editorWidth, editorHeight);
    const auto place = [] (juce::Component& child, juce::Rectangle<int> design)
    {
        child.setBounds (scaled (design, editorWidth, editorHeight));
    };
    for (size_t i = 0; i < mainSliders.size(); ++i)
        place (mainSliders[i], knobBounds[i]);
    for (size_t i = 0; i < ioSliders.size(); ++i)
        place (ioSliders[i], faderBounds[i]);
    for (size_t i = 0; i < meters.size(); ++i)
        place (meters[i], meterBounds[i]);
    meters[1].barWidth = 7.75f;
    meters[1].repaint();
    for (size_t i = 0; i < buttons.size(); ++i)
        place (buttons[i], buttonBounds[i]);
    place (menuBox, menuBoxBounds);
    place (oversamplingLabel, oversamplingLabelBounds);
    place (abSwitch, abSwitchBounds);
    place (matchToggle, matchToggleBounds);
}

void PluginEditor::timerCallback()
{
    // A state restored while the editor is open may bring another size or factor, and so may
    // an undo.
    applySize (storedSizePercent());
    showOversampling();
    showComparison();

    const float levels[] { audioProcessor.inputLevel.load(), audioProcessor.outputLevel.load() };
    for (size_t i = 0; i < meters.size(); ++i)
    {
        meters[i].level = juce::jlimit (0.0f, 1.0f, levels[i]);
        meters[i].repaint();
    }
}
