#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

// Steps of the undo history named after what the user did ("Undo Heat", "Undo Preset").
// Message thread only.
//
// The parameter state enters parameter changes in the history when it writes them into its tree,
// which it does on a timer: a step that ends without writing them would leave them to whichever
// step is open when the timer fires.
namespace undoSteps
{
// Writes the parameter changes not yet entered into the step that is open.
void enterPendingChanges (juce::AudioProcessorValueTreeState& state);

// Ends the open step under the given name, its changes entered; the next change opens another.
void close (juce::AudioProcessorValueTreeState& state, const juce::String& name);

// The changes that `change` makes, as one step of the given name. Changes made before belong to
// the steps before.
template <typename Change>
void record (juce::AudioProcessorValueTreeState& state, const juce::String& name, Change&& change)
{
    enterPendingChanges (state);
    if (state.undoManager != nullptr)
        state.undoManager->beginNewTransaction (name);
    std::forward<Change> (change)();
    close (state, name);
}
} // namespace undoSteps
