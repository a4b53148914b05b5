#include "plugin/UndoSteps.h"

namespace undoSteps
{
void enterPendingChanges (juce::AudioProcessorValueTreeState& state)
{
    // A copy of the state writes the parameter values into the tree first.
    state.copyState();
}

void close (juce::AudioProcessorValueTreeState& state, const juce::String& name)
{
    if (state.undoManager == nullptr)
        return;
    state.undoManager->setCurrentTransactionName (name);
    enterPendingChanges (state);
    state.undoManager->beginNewTransaction();
}
} // namespace undoSteps
