/*
 * Builds the plug-in window's controls, binds them to the processor's parameters and keeps the
 * display in step with its state. The constructor puts the controls on one layer and only then
 * applies the stored size, because the resize this triggers places them. The layer keeps a fixed
 * layout that a transform scales, while the background is painted on the window itself. Size and
 * oversampling live in the processor's settings: the context menu writes them there, and a timer
 * reads them back along with the levels.
 */
#include "plugin/PluginEditor.h"

#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"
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
      menuBox (owner)
{
    // Clicks on the background reach the editor, for its context menu.
    controlLayer.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (controlLayer);

    initMainSliders();
    initButtons();
    // Added before the faders, whose bounds enclose them, so the faders are stacked on top.
    for (auto& meter : meters)
        controlLayer.addAndMakeVisible (meter);
    initIOSliders();
    // The output fader starts at design y 85 and the bypass button reaches down to 109, so the
    // fader, added later, would otherwise lie over the button's lower edge.
    buttons[bypassButton].toFront (false);
    controlLayer.addAndMakeVisible (menuBox);
    oversamplingLabel.setFont (ostrane::gui::widgets::controlTextFont().withHeight (10.0f));
    oversamplingLabel.setColour (juce::Label::textColourId, juce::Colour (0xffe07a3f));
    oversamplingLabel.setJustificationType (juce::Justification::centredLeft);
    // Lets a click on the label through to the editor, so it opens the context menu like the
    // background around it.
    oversamplingLabel.setInterceptsMouseClicks (false, false);
    controlLayer.addChildComponent (oversamplingLabel);
    showOversampling();
    // The read-out last, above every control it labels.
    controlLayer.addChildComponent (readout);
    startTimer (33);

    setResizable (false, false);
    getConstrainer()->setFixedAspectRatio (1.525);
    applySize (storedSizePercent());
}

PluginEditor::~PluginEditor()
{
    // Ends the ticks before the meters and the label they update are destroyed.
    stopTimer();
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
    menu.addSectionHeader ("Editor size");
    for (const auto percent : sizesPercent)
        menu.addItem (juce::String (percent) + " %", true, percent == sizePercent,
                      [editor = SafePointer<PluginEditor> (this), percent]
                      {
                          // The menu is shown asynchronously, so the window may be gone before an
                          // item is chosen.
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
            // The processor ignores an unchanged pair and records a changed one as a single undo
            // step.
            editor->audioProcessor.setOversampling (choice);
            editor->showOversampling();
        };
    };
    // Serves only to tick the current items; a chosen item reads the pair afresh.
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

void PluginEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        createBackgroundMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
        return;
    }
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
    // The attachment gives the slider its range, value and double-click value from the parameter,
    // so it must exist before the next call reads that double-click value back.
    attachment = std::make_unique<SliderAttachment> (audioProcessor.treeState, setting.parameterId, slider);
    // Ctrl/Cmd-click returns to the default as a double-click does.
    slider.setDoubleClickReturnValue (true, slider.getDoubleClickReturnValue(), juce::ModifierKeys::commandModifier);
    // Each drag, key, wheel notch or typed value becomes its own undo step.
    slider.onDragEnd = [this] { audioProcessor.undoManager.beginNewTransaction(); };

    // The name is the parameter's own display name, up to 64 characters, so bodyID is described as
    // Weight.
    if (auto* parameter = audioProcessor.treeState.getParameter (setting.parameterId))
        slider.description = { parameter->getName (64), setting.unit, setting.step, setting.fineStep };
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
        // One picture serves all three states, with a quarter-opaque white overlay under the mouse
        // and a black one when pressed. The last argument, an alpha threshold of 0, makes the
        // whole rectangle clickable, transparent pixels included.
        buttons[i].setImages (true, true, true,
                              image, 1.0f, juce::Colour (0x00000000),
                              image, 1.0f, juce::Colour (0x40ffffff),
                              image, 0.85f, juce::Colour (0x40000000), 0.0f);
        buttons[i].setClickingTogglesState (false);
        controlLayer.addAndMakeVisible (buttons[i]);
    }
    // The other buttons only fire an action; this one holds an on/off state, which the attachment
    // below ties to the parameter in both directions.
    buttons[bypassButton].setClickingTogglesState (true);
    buttons[loadButton].onClick = [this] { menuBox.load(); };
    buttons[saveButton].onClick = [this] { menuBox.save(); };
    buttons[deleteButton].onClick = [this] { menuBox.deletePreset(); };
    // The parameter state and the oversampling settings share this undo manager, so the button
    // reverts knob moves and oversampling choices alike.
    buttons[undoButton].onClick = [this] { audioProcessor.undoManager.undo(); };
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (audioProcessor.treeState, bypassID,
                                                                                              buttons[bypassButton]);
}

void PluginEditor::initIOSliders()
{
    // Index 0 is the input and 1 the output, the order that the meters and their levels use too.
    for (size_t i = 0; i < ioSliders.size(); ++i)
        initSlider (ioSliders[i], (int) i, faderSettings[i], ioAttachments[i]);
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
    // These bounds ignore the window's actual size because the transform from applySize() does the
    // scaling; using the window's width and height here would scale the controls twice.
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
}

void PluginEditor::timerCallback()
{
    // A state restored while the editor is open may bring another size or factor, and so may
    // an undo.
    applySize (storedSizePercent());
    showOversampling();

    const float levels[] { audioProcessor.inputLevel.load(), audioProcessor.outputLevel.load() };
    for (size_t i = 0; i < meters.size(); ++i)
    {
        // The processor maps -60 dB to 0 and 0 dB to 1, so -30 dB shows as 0.5, while a peak of +6
        // dB arrives as 1.1 and is held at full scale.
        meters[i].level = juce::jlimit (0.0f, 1.0f, levels[i]);
        meters[i].repaint();
    }
}
