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

// "abSwitch" is "ab", "switch"; "A/B copy" is "a", "b", "copy".
juce::StringArray wordsOf (const juce::String& text)
{
    juce::StringArray words;
    juce::String word;
    juce::juce_wchar previous = 0;
    for (auto character : text)
    {
        const auto startsWord = juce::CharacterFunctions::isUpperCase (character) && juce::CharacterFunctions::isLowerCase (previous);
        if (! juce::CharacterFunctions::isLetterOrDigit (character) || startsWord)
        {
            words.add (word.toLowerCase());
            word.clear();
        }
        if (juce::CharacterFunctions::isLetterOrDigit (character))
            word += character;
        previous = character;
    }
    words.add (word.toLowerCase());
    words.removeEmptyStrings();
    return words;
}

bool holdsWords (const juce::String& text, const juce::String& wanted)
{
    const auto words = wordsOf (text);
    for (int first = 0; first < words.size(); ++first)
    {
        juce::String run;
        for (int last = first; last < words.size() && run.length() < wanted.length(); ++last)
            if ((run += words[last]) == wanted)
                return true;
    }
    return false;
}
} // namespace

std::vector<NamedControl> nameControls (PluginEditor& editor, PluginProcessor& processor)
{
    const ImageSet images;
    const std::pair<const juce::Image&, juce::String> buttonPictures[] { { images.undoButton, "Undo" },
                                                                          { images.saveButton, "Save preset" },
                                                                          { images.loadButton, "Load preset" },
                                                                          { images.deleteButton, "Delete preset" },
                                                                          { images.bypassButton, bypassName } };
    std::vector<NamedControl> named;
    std::vector<LevelMeter*> meters;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (dynamic_cast<juce::Slider*> (&c) != nullptr)
        {
            if (auto* parameter = processor.treeState.getParameter (c.getComponentID()))
                named.push_back ({ parameter->getName (64), &c });
            return;
        }
        if (auto* meter = dynamic_cast<LevelMeter*> (&c))
        {
            meters.push_back (meter);
            return;
        }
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
        juce::String name ("Meter");
        for (const auto& control : named)
            if (boundsIn (editor, *control.component).contains (boundsIn (editor, *meter).getCentre()))
                name = control.name + " meter";
        named.push_back ({ name, meter });
    }
    return named;
}

std::vector<juce::Component*> findByText (juce::Component& root, const juce::String& alternatives)
{
    juce::StringArray wanted;
    for (const auto& alternative : juce::StringArray::fromTokens (alternatives, "|", {}))
        wanted.add (wordsOf (alternative).joinIntoString ({}));
    wanted.removeEmptyStrings();

    std::vector<juce::Component*> found;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        juce::StringArray texts { c.getComponentID(), c.getName(), c.getTitle() };
        if (auto* tooltip = dynamic_cast<juce::SettableTooltipClient*> (&c))
            texts.add (tooltip->getTooltip());
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            texts.add (button->getButtonText());
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            texts.add (label->getText());
        const auto matches = [&]
        {
            for (const auto& text : texts)
                for (const auto& words : wanted)
                    if (holdsWords (text, words))
                        return true;
            return false;
        };
        if (matches())
            found.push_back (&c);
        forEachVisibleChild (c, visit);
    };
    forEachVisibleChild (root, visit);
    return found;
}
