/*
 * Resolves each parameter identifier to a typed pointer once, at construction. The parameter state
 * must already hold its parameters by then and must outlive the pointers, which do not own them.
 */
#include "plugin/ParameterPointers.h"

#include "plugin/ParameterIds.h"

namespace
{
template <typename ParameterType>
ParameterType* lookUp (juce::AudioProcessorValueTreeState& state, const char* id)
{
    // Gives null for an unknown identifier and also for a parameter of another type, such as
    // bypassID asked for as a float.
    auto* parameter = dynamic_cast<ParameterType*> (state.getParameter (id));
    jassert (parameter != nullptr);
    return parameter;
}
} // namespace

ParameterPointers::ParameterPointers (juce::AudioProcessorValueTreeState& state)
    : input (lookUp<juce::AudioParameterFloat> (state, inputID)),
      body (lookUp<juce::AudioParameterFloat> (state, bodyID)),
      main (lookUp<juce::AudioParameterFloat> (state, mainID)),
      punch (lookUp<juce::AudioParameterFloat> (state, punchID)),
      air (lookUp<juce::AudioParameterFloat> (state, air1ID)),
      clipDrive (lookUp<juce::AudioParameterFloat> (state, clipDrive1ID)),
      output (lookUp<juce::AudioParameterFloat> (state, outputID)),
      bypass (lookUp<juce::AudioParameterBool> (state, bypassID))
{
}
