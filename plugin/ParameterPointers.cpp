/*
 * Resolves the parameters once, at construction, into typed pointers, and reads float values
 * through a check that replaces NaN with the default.
 */
#include "plugin/ParameterPointers.h"

#include "plugin/ParameterIds.h"

#include <cmath>

namespace
{
template <typename ParameterType>
ParameterType* lookUp (juce::AudioProcessorValueTreeState& state, const char* id)
{
    // Null when the identifier is unknown or the parameter has another type; the assertion reports
    // it in debug builds only.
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

float ParameterPointers::read (const juce::AudioParameterFloat& parameter) noexcept
{
    const auto value = parameter.get();
    if (! std::isnan (value))
        return value;
    // The default is normalised, from 0 to 1, so it is converted to the parameter's own range; the
    // base class gives public access to it.
    const juce::AudioProcessorParameter& asParameter = parameter;
    return parameter.convertFrom0to1 (asParameter.getDefaultValue());
}
