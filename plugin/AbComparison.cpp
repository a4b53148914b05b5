/*
 * Switches between and copies two sets of parameter values, of which just one is stored beside the
 * live parameters. The active letter is never stored: it is the opposite of the letter in the
 * waiting child, or A without a readable child. Both switching and copying first read the child
 * and the parameters into plain values, then write inside one recorded step through storeWaiting,
 * applyToParameters or both, and last report the state change to the host. The value lists have no
 * keys of their own, so they rely on the fixed order of the parameter list built in the
 * constructor.
 */
#include "plugin/AbComparison.h"

#include "plugin/PluginProcessor.h"
#include "plugin/UndoSteps.h"
#include "presets/MenuBox.h"

#include <cmath>

namespace
{
const juce::Identifier setProperty { "set" };
const auto& presetProperty = lumbrel::gui::MenuBox::currentPresetProperty;

AbComparison::Set other (AbComparison::Set set)
{
    return set == AbComparison::Set::a ? AbComparison::Set::b : AbComparison::Set::a;
}
} // namespace

const juce::Identifier AbComparison::waitingSetType { "WaitingSet" };
const juce::String AbComparison::switchStepName { "A/B" };

AbComparison::AbComparison (PluginProcessor& owner)
    : processor (owner)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.push_back (ranged);
}

juce::String AbComparison::letterOf (Set set) { return set == Set::a ? "A" : "B"; }

juce::String AbComparison::copyStepName (Set from, Set to) { return "Copy " + letterOf (from) + " to " + letterOf (to); }

AbComparison::Set AbComparison::getActive() const
{
    const auto waiting = readWaiting();
    return waiting ? other (waiting->set) : Set::a;
}

// All or nothing: one missing or non-finite parameter value discards the whole child, so a
// returned set has a value for each entry of the parameter list and can be indexed alongside it.
std::optional<AbComparison::Waiting> AbComparison::readWaiting() const
{
    const auto child = processor.variableTree.getChildWithName (waitingSetType);
    if (! child.isValid())
        return std::nullopt;

    const auto& letter = child.getProperty (setProperty);
    if (! letter.isString() || (letter.toString() != letterOf (Set::a) && letter.toString() != letterOf (Set::b)))
        return std::nullopt;

    Waiting waiting { letter.toString() == letterOf (Set::a) ? Set::a : Set::b, {} };
    for (const auto* parameter : parameters)
    {
        const auto& value = child.getProperty (parameter->paramID);
        if (! (value.isDouble() || value.isInt() || value.isInt64()) || ! std::isfinite ((double) value))
            return std::nullopt;
        // Stored as a double made from a float, the value comes back exactly, which the equality
        // test in setsDiffer depends on.
        waiting.values.plain.push_back ((float) (double) value);
    }
    if (const auto& preset = child.getProperty (presetProperty); preset.isString())
        waiting.values.preset = preset.toString();
    return waiting;
}

AbComparison::Values AbComparison::activeValues() const
{
    Values values;
    for (const auto* parameter : parameters)
        values.plain.push_back (parameter->convertFrom0to1 (parameter->getValue()));
    values.preset = processor.variableTree.getProperty (presetProperty).toString();
    return values;
}

void AbComparison::storeWaiting (Set set, const Values& values)
{
    juce::ValueTree child (waitingSetType);
    // The child is filled without the undo manager because it is not in the tree yet; undo needs
    // to cover just the removal and the append below.
    child.setProperty (setProperty, letterOf (set), nullptr);
    for (size_t i = 0; i < parameters.size(); ++i)
        child.setProperty (parameters[i]->paramID, (double) values.plain[i], nullptr);
    if (values.preset.isNotEmpty())
        child.setProperty (presetProperty, values.preset, nullptr);

    auto& settings = processor.variableTree;
    if (const auto stored = settings.getChildWithName (waitingSetType); stored.isValid())
        settings.removeChild (stored, &processor.undoManager);
    settings.appendChild (child, &processor.undoManager);
}

void AbComparison::applyToParameters (const Values& values)
{
    // As a preset applies its values, each change a gesture of its own, so that a host that
    // writes automation records it.
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        auto& parameter = *parameters[i];
        const auto target = parameter.convertTo0to1 (values.plain[i]);
        // Skipping unchanged parameters spares the host empty gestures.
        if (target == parameter.getValue())
            continue;
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (target);
        parameter.endChangeGesture();
    }

    auto& settings = processor.variableTree;
    if (values.preset.isNotEmpty())
        settings.setProperty (presetProperty, values.preset, &processor.undoManager);
    else
        settings.removeProperty (presetProperty, &processor.undoManager);
}

void AbComparison::reportStateChanged()
{
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

void AbComparison::switchSets()
{
    const auto waiting = readWaiting();
    const auto active = waiting ? other (waiting->set) : Set::a;
    const auto current = activeValues();

    undoSteps::record (processor.treeState, switchStepName, [&]
    {
        // The new child bears the letter that was active, which flips getActive: with A active,
        // "A" is stored and B becomes active. On the first switch nothing waits, so B starts with
        // A's values.
        storeWaiting (active, current);
        applyToParameters (waiting ? waiting->values : current);
    });
    reportStateChanged();
}

bool AbComparison::setsDiffer() const
{
    const auto waiting = readWaiting();
    return waiting && ! (waiting->values == activeValues());
}

void AbComparison::copy (Set from, Set to)
{
    // Past this check a waiting set exists, as setsDiffer is false without one, so it can be
    // dereferenced below.
    if (from == to || ! setsDiffer())
        return;
    const auto waiting = readWaiting();
    const auto active = other (waiting->set);

    undoSteps::record (processor.treeState, copyStepName (from, to), [&]
    {
        // With A active, copying A to B rewrites the waiting child, while copying B to A changes
        // the parameters and leaves the child alone. The active letter stays A either way.
        if (to != active)
            storeWaiting (to, activeValues());
        else
            applyToParameters (waiting->values);
    });
    reportStateChanged();
}
