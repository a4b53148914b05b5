/*
 * Walks the editor's visible components from the top down and pairs those it recognises with a
 * name. A slider takes its parameter's name, a picture button the name listed for its image, the
 * preset menu's parts fixed names, and anything else but a label its own words. A named component
 * is not searched further, while one without a name is searched for children that have one. Meters
 * are only collected during the walk and named after it, since that needs the bounds of the
 * controls already found.
 */
#include "Controls.h"

#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ParameterIds.h"

#include <functional>

namespace
{
using ostrane::gui::widgets::ImageSet;
using ostrane::gui::widgets::LevelMeter;

void forEachVisibleChild (juce::Component& parent, const std::function<void (juce::Component&)>& visit)
{
    for (auto* child : parent.getChildren())
        if (child->isVisible())
            visit (*child);
}

juce::Rectangle<int> boundsIn (juce::Component& root, juce::Component& child)
{
    // Bounds are relative to a component's parent, so both sides of a comparison are first brought
    // into the root's coordinates.
    return root.getLocalArea (&child, child.getLocalBounds());
}

// A component's own words for itself, if it has any.
juce::String ownName (juce::Component& c)
{
    if (c.getTitle().isNotEmpty())
        return c.getTitle();
    if (c.getName().isNotEmpty())
        return c.getName();
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        return button->getButtonText();
    return {};
}
} // namespace

std::vector<NamedControl> nameControls (PluginEditor& editor, PluginProcessor& processor)
{
    // The table below refers to these images rather than holding them, so the set has to live as
    // long as the table.
    const ImageSet images;
    const std::pair<const juce::Image&, juce::String> buttonPictures[] { { images.undoButton, "Undo" },
                                                                          { images.saveButton, "Save preset" },
                                                                          { images.loadButton, "Load preset" },
                                                                          { images.deleteButton, "Delete preset" },
                                                                          { images.bypassButton, bypassName } };
    std::vector<NamedControl> named;
    std::vector<LevelMeter*> meters;
    // A std::function, not auto, because the lambda passes itself on to go deeper.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (dynamic_cast<juce::Slider*> (&c) != nullptr)
        {
            // The component ID doubles as the parameter ID. A slider with no such parameter is
            // left out, and the return keeps its inner parts from being named.
            if (auto* parameter = processor.treeState.getParameter (c.getComponentID()))
                named.push_back ({ parameter->getName (64), &c });
            return;
        }
        if (auto* meter = dynamic_cast<LevelMeter*> (&c))
        {
            meters.push_back (meter);
            return;
        }
        // Images are equal when they share the same pixel data, not when they look alike. A button
        // with none of these pictures falls through to its own words.
        if (auto* button = dynamic_cast<juce::ImageButton*> (&c))
            for (const auto& [picture, name] : buttonPictures)
                if (button->getNormalImage() == picture)
                {
                    named.push_back ({ name, &c });
                    return;
                }
        if (auto* box = dynamic_cast<lumbrel::gui::MenuBox*> (&c))
        {
            auto& presets = box->getPresetBox();
            named.push_back ({ "Preset menu", &presets });
            forEachVisibleChild (*box, [&] (juce::Component& side)
            {
                if (dynamic_cast<juce::Button*> (&side) != nullptr)
                    named.push_back ({ side.getX() < presets.getX() ? "Previous preset" : "Next preset", &side });
            });
            return;
        }
        // A label is text beside a control, so it gets no entry, but its children are still
        // visited.
        if (dynamic_cast<juce::Label*> (&c) == nullptr)
            if (const auto name = ownName (c); name.isNotEmpty())
            {
                named.push_back ({ name, &c });
                return;
            }
        forEachVisibleChild (c, visit);
    };
    forEachVisibleChild (editor, visit);

    // A meter is named after the fader it stands in.
    for (auto* meter : meters)
    {
        // Stays "Meter" when no control contains the meter's centre. The loop runs on after a
        // match, so the last one found wins.
        juce::String name ("Meter");
        for (const auto& control : named)
            if (boundsIn (editor, *control.component).contains (boundsIn (editor, *meter).getCentre()))
                name = control.name + " meter";
        named.push_back ({ name, meter });
    }
    return named;
}
