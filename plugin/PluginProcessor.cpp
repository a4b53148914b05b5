#include "plugin/PluginProcessor.h"

#include "plugin/ParameterIds.h"
#include "plugin/PluginEditor.h"
#include "plugin/StateReader.h"

namespace
{
const juce::Identifier variablesType { "Variables" };
const juce::Identifier settingType { "Parameter" };
const juce::Identifier settingId { "id" };
const juce::Identifier settingValue { "value" };

// JUCE 7's VST3 wrapper publishes a one-entry program list, and VST3 hosts reject a program
// without a name.
const juce::String defaultProgramName { "Default" };

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name, float min, float max)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (min, max, 0.01f, 1.0f, false),
                                                        0.0f);
}
} // namespace

PluginProcessor::PluginProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      treeState (*this, &undoManager, "PARAMETERS", createParameterLayout()),
      variableTree (createDefaultVariables())
{
    parameterPointers = std::make_unique<ParameterPointers> (treeState);
}

PluginProcessor::~PluginProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeFloat (inputID, inputName, -30.0f, 20.0f));
    layout.add (makeFloat (bodyID, bodyName, 0.0f, 100.0f));
    layout.add (makeFloat (mainID, mainName, 0.0f, 100.0f));
    layout.add (makeFloat (punchID, punchName, 0.0f, 1.0f));
    layout.add (makeFloat (outputID, outputName, -30.0f, 20.0f));
    layout.add (makeFloat (air1ID, air1Name, 0.0f, 10.0f));
    layout.add (makeFloat (clipDrive1ID, clipDrive1Name, 0.0f, 30.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassID, 1 }, bypassName, false));
    return layout;
}

juce::ValueTree PluginProcessor::createDefaultVariables()
{
    juce::ValueTree variables (variablesType);
    variables.appendChild (juce::ValueTree (settingType, { { settingId, "presetFolder" }, { settingValue, juce::String() } }), nullptr);
    variables.appendChild (juce::ValueTree (settingType, { { settingId, "size" }, { settingValue, 2 } }), nullptr);
    return variables;
}

const juce::String PluginProcessor::getName() const { return "ZEPHIN"; }

void PluginProcessor::prepareToPlay (double sampleRate, int)
{
    isPrepared = sampleRate > 0.0;
}

void PluginProcessor::releaseResources() {}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
}

double PluginProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginProcessor::acceptsMidi() const { return false; }
bool PluginProcessor::producesMidi() const { return false; }
bool PluginProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* PluginProcessor::createEditor() { return new PluginEditor (*this); }
bool PluginProcessor::hasEditor() const { return true; }

int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return 0; }
void PluginProcessor::setCurrentProgram (int) {}
const juce::String PluginProcessor::getProgramName (int index) { return index == 0 ? defaultProgramName : juce::String(); }
void PluginProcessor::changeProgramName (int, const juce::String&) {}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = treeState.copyState();
    if (auto restoredVariables = state.getChildWithName (variablesType); restoredVariables.isValid())
        state.removeChild (restoredVariables, nullptr);
    state.appendChild (variableTree.createCopy(), nullptr);

    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto tree = readStateTree (data, sizeInBytes);
    if (! tree.isValid())
        return;

    treeState.replaceState (tree);
    // The settings node inside the restored tree becomes the live one, so the preset menu
    // writes land where the next save reads them.
    if (auto restoredVariables = tree.getChildWithName (variablesType); restoredVariables.isValid())
        variableTree = restoredVariables;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
