// zephin-screenshot: paints the real editor, as a host shows it, into a PNG file: the
// "MIX FINISHER" preset chosen and music playing, so the meters move. Optionally at another of
// the editor's sizes, with the Heat knob's value read-out showing, with every control's name
// beside it (--labels, which also prints the names), or cut down to the controls named
// (--around "A/B|Match loudness"); with --menu, the editor in a window on the display with its
// right-click menu or its preset menu open (and, with --submenu, one of that menu's submenus),
// photographed from the screen; or, with --fresh, the editor of a new instance as a host first
// opens it (no preset chosen, no audio yet), which other builds' editors are compared with.
#include "Controls.h"
#include "Labels.h"
#include "OnScreen.h"

#include "plugin/ParameterIds.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetLibrary.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace
{
constexpr auto usage = "usage: zephin-screenshot [--size 75|100|125|150|175|200] [--readout] [--fresh] [--labels]\n"
                       "                         [--around NAME[|NAME...]] [--menu background|presets [--submenu ITEM]] OUTPUT.png\n";

struct Options
{
    int size = 100;
    bool readout = false, fresh = false, labels = false;
    juce::String around, menu, submenu, output;

    // Empty when the options make sense together, else why not.
    juce::String fault() const
    {
        const auto& sizes = PluginEditor::sizesPercent;
        if (output.isEmpty())
            return "no output file named";
        if (std::find (std::begin (sizes), std::end (sizes), size) == std::end (sizes))
            return "no editor size " + juce::String (size) + " %";
        if (menu.isNotEmpty() && menu != "background" && menu != "presets")
            return "no menu \"" + menu + "\": background or presets";
        if (submenu.isNotEmpty() && menu.isEmpty())
            return "--submenu opens a submenu of the --menu";
        if ((int) labels + (int) around.isNotEmpty() + (int) menu.isNotEmpty() > 1)
            return "--labels, --around and --menu each make a picture of their own";
        return {};
    }
};

Options parse (const juce::StringArray& args)
{
    Options options;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto value = [&] { return i + 1 < args.size() ? args[++i] : juce::String(); };
        if (args[i] == "--size")
            options.size = value().getIntValue();
        else if (args[i] == "--readout")
            options.readout = true;
        else if (args[i] == "--fresh")
            options.fresh = true;
        else if (args[i] == "--labels")
            options.labels = true;
        else if (args[i] == "--around")
            options.around = value();
        else if (args[i] == "--menu")
            options.menu = value();
        else if (args[i] == "--submenu")
            options.submenu = value();
        else if (options.output.isEmpty() && ! args[i].startsWith ("-"))
            options.output = args[i];
        else
            throw std::invalid_argument (("what is " + args[i] + "?").toStdString());
    }
    return options;
}

void playMixFinisher (PluginProcessor& processor)
{
    const juce::String presetName ("MIX FINISHER");
    PresetLibrary (processor.treeState, processor.variableTree).applyFactoryPreset (presetName);
    processor.variableTree.setProperty ("currentPreset", presetName, nullptr);
    processor.treeState.getParameter ("inputID")->setValueNotifyingHost (0.64f);

    // A moment of a loud chord, for the meters.
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int n = 0; n < 40; ++n)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                const auto t = (float) (n * 512 + i) / 48000.0f;
                block.setSample (c, i, 0.22f * (std::sin (6.2832f * 110.0f * t) + std::sin (6.2832f * 164.8f * t + (float) c)));
            }
        processor.processBlock (block, midi);
    }
}

// The control of the name that --labels gives it.
juce::Component& named (PluginEditor& editor, PluginProcessor& processor, const juce::String& name)
{
    for (const auto& control : nameControls (editor, processor))
        if (control.name == name)
            return *control.component;
    throw std::runtime_error (("no control of the editor is named " + name).toStdString());
}

// The point of the editor's own background, where no control is, nearest to a spot left of
// Ignite, so that the menu opens over the editor.
juce::Point<int> backgroundPoint (PluginEditor& editor)
{
    const juce::Point<int> wanted (editor.getWidth() * 3 / 10, editor.getHeight() * 11 / 20);
    std::optional<juce::Point<int>> best;
    for (int y = 0; y < editor.getHeight(); y += 4)
        for (int x = 0; x < editor.getWidth(); x += 4)
            if (const juce::Point<int> p (x, y); editor.getComponentAt (p) == &editor
                                                 && (! best || p.getDistanceFrom (wanted) < best->getDistanceFrom (wanted)))
                best = p;
    if (! best)
        throw std::runtime_error ("the editor shows no background to right-click");
    return *best;
}

juce::Image withMenuOpen (PluginEditor& editor, const Options& options)
{
    OnScreen screen (editor);
    juce::PopupMenu menu;
    if (options.menu == "background")
    {
        screen.click (backgroundPoint (editor), true);
        menu = editor.createBackgroundMenu();
    }
    else
    {
        auto& presets = editor.getMenuBox().getPresetBox();
        screen.click (editor.getLocalArea (&presets, presets.getLocalBounds()).getCentre(), false);
        menu = *presets.getRootMenu();
    }
    screen.waitForMenus (1);
    if (options.submenu.isNotEmpty())
        screen.openSubmenu (menu, options.submenu);
    return screen.capture();
}

// The picture cut down to the controls of the names, separated by "|".
juce::Image aroundControls (PluginEditor& editor, PluginProcessor& processor, const juce::Image& picture, const juce::String& names)
{
    juce::Rectangle<int> area;
    for (const auto& name : juce::StringArray::fromTokens (names, "|", {}))
    {
        auto& control = named (editor, processor, name);
        area = area.getUnion (editor.getLocalArea (&control, control.getLocalBounds()));
    }
    // Some of the editor around them, so that one sees where they are.
    const auto margin = editor.getWidth() / 12;
    return picture.getClippedImage (area.expanded (margin).getIntersection (editor.getLocalBounds()));
}
} // namespace

int main (int argc, char* argv[])
{
    Options options;
    try
    {
        options = parse (juce::StringArray (argv + 1, argc - 1));
    }
    catch (const std::invalid_argument& e)
    {
        std::cerr << "zephin-screenshot: " << e.what() << "\n" << usage;
        return 2;
    }
    if (const auto fault = options.fault(); fault.isNotEmpty())
    {
        std::cerr << "zephin-screenshot: " << fault << "\n" << usage;
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.output);

    PluginProcessor processor;
    if (! options.fresh)
        playMixFinisher (processor);

    std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (processor.createEditor()));
    dynamic_cast<juce::Timer&> (*editor).timerCallback();
    editor->setSizePercent (options.size);
    if (options.readout)
    {
        auto& layer = editor->getControlLayer();
        auto* heat = dynamic_cast<ostrane::gui::widgets::ControlSlider*> (layer.findChildWithID (clipDrive1ID));
        for (auto* child : layer.getChildren())
            if (auto* label = dynamic_cast<ostrane::gui::widgets::ValueReadout*> (child); label != nullptr && heat != nullptr)
                label->show (*heat);
    }

    juce::Image picture;
    try
    {
        if (options.menu.isNotEmpty())
            picture = withMenuOpen (*editor, options);
        else
        {
            picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            if (options.labels)
            {
                // Named on the standard output too, so that one sees what was found.
                const auto controls = nameControls (*editor, processor);
                for (const auto& control : controls)
                    std::cout << control.name << "\n";
                picture = drawLabelled (*editor, picture, controls);
            }
            if (options.around.isNotEmpty())
                picture = aroundControls (*editor, processor, picture, options.around);
        }
    }
    catch (const std::runtime_error& e)
    {
        std::cerr << "zephin-screenshot: " << e.what() << "\n";
        return 1;
    }

    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (picture, stream))
    {
        std::cerr << "zephin-screenshot: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
