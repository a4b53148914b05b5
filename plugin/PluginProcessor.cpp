#include "plugin/PluginProcessor.h"

#include "plugin/NumberText.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginEditor.h"
#include "plugin/StateReader.h"
#include "plugin/dsp/NonFinite.h"
#include "widgets/Fonts.h"

#include <cmath>

namespace
{
const juce::Identifier variablesType { "Variables" };
const juce::Identifier settingType { "Parameter" };
const juce::Identifier settingId { "id" };
const juce::Identifier valueProperty { "value" };

// JUCE 7's VST3 wrapper publishes a one-entry program list, and VST3 hosts reject a program
// without a name.
const juce::String defaultProgramName { "Default" };

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name, float min, float max)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (min, max, 0.01f, 1.0f, false),
                                                        0.0f);
}
// JUCE turns properties into text in places (a parameter child's id, for one), which is
// undefined for a NaN number: a damaged tree loses every such property, at any depth.
void removeNotANumbers (juce::ValueTree tree)
{
    for (int i = tree.getNumProperties(); --i >= 0;)
    {
        const auto name = tree.getPropertyName (i);
        if (const auto& value = tree.getProperty (name); value.isDouble() && std::isnan ((double) value))
            tree.removeProperty (name, nullptr);
    }

    for (auto child : tree)
        removeNotANumbers (child);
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
    variableTree.addListener (this);
}

PluginProcessor::~PluginProcessor()
{
    variableTree.removeListener (this);
    delete switchingTo;
}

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
    variables.appendChild (juce::ValueTree (settingType, { { settingId, "presetFolder" }, { valueProperty, juce::String() } }), nullptr);
    variables.appendChild (juce::ValueTree (settingType, { { settingId, "size" }, { valueProperty, 2 } }), nullptr);
    return variables;
}

const juce::String PluginProcessor::getName() const { return "ZEPHIN"; }

void PluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Outside the lock: a host may answer a latency change by preparing again at once.
    if (prepareSetup (sampleRate, maximumExpectedSamplesPerBlock))
        setLatencySamples (setup->getLatency());
}

bool PluginProcessor::prepareSetup (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const std::scoped_lock lock (preparing);
    isPrepared = sampleRate > 0.0;
    if (! isPrepared)
        return false;

    // A host announcing no block size still gets working buffers; longer blocks are sliced.
    preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    preparedChannels = juce::jlimit (1, 2, getTotalNumOutputChannels());
    preparedRate = sampleRate;

    // Whatever was on its way to the audio is dropped: the setup is readied here, in place, for
    // the choice that the last change made (prepareToPlay runs while no block is processed).
    handover.clear();
    delete std::exchange (switchingTo, nullptr);
    switchGain.reset (sampleRate, 0.005);
    switchGain.setCurrentAndTargetValue (1.0f);
    if (setup == nullptr)
        setup = std::make_unique<ToneSetup>();
    setup->prepare (runningChoice, sampleRate, preparedBlockSize, preparedChannels, *parameterPointers, false);

    bypassRamp.reset (sampleRate, 0.02);
    bypassRamp.setCurrentAndTargetValue (1.0f);

    for (auto rendersOffline : { false, true })
        setup->engineFor (rendersOffline).updateParameters();

    // The dry path is aligned to the latency reported: the engine's, to the nearest sample.
    dryDelayLength = juce::jlimit (0, maxDryDelay, setup->getLatency());
    silentSamples = 0;
    resting = false;
    ranOffline = isNonRealtime();

    meterDecay = 1.0f - std::pow (10.0f, -20.0f / ((float) sampleRate * 20.0f / (float) preparedBlockSize));

    if (dryBuffer.getNumChannels() != preparedChannels || dryBuffer.getNumSamples() != preparedBlockSize)
        dryBuffer.setSize (preparedChannels, preparedBlockSize);
    return true;
}

void PluginProcessor::setOversampling (const OversamplingChoice& choice)
{
    if (choice == getOversampling())
        return;
    undoManager.beginNewTransaction();
    {
        // Both properties first, then one new setup for the pair.
        const juce::ScopedValueSetter<bool> both (writingChoice, true);
        variableTree.setProperty (OversamplingChoice::playingProperty, choice.playing, &undoManager);
        variableTree.setProperty (OversamplingChoice::offlineProperty, choice.offline, &undoManager);
    }
    undoManager.beginNewTransaction();
    followOversamplingChoice();
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void PluginProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // A choice made, undone or redone, or arriving with a preset's or a session's settings.
    if (! writingChoice && (property == OversamplingChoice::playingProperty || property == OversamplingChoice::offlineProperty))
        followOversamplingChoice();
}

void PluginProcessor::followOversamplingChoice()
{
    const auto choice = getOversampling();
    int latency = 0;
    {
        const std::scoped_lock lock (preparing);
        if (choice == runningChoice)
            return;
        runningChoice = choice;
        if (! isPrepared)
            return; // the next prepareToPlay sets it up

        auto next = std::make_unique<ToneSetup>();
        next->prepare (choice, preparedRate, preparedBlockSize, preparedChannels, *parameterPointers, true);
        latency = next->getLatency();
        handover.publish (std::move (next));
    }
    setLatencySamples (latency);
}

void PluginProcessor::switchToOfferedSetup() noexcept
{
    if (switchingTo == nullptr)
    {
        switchingTo = handover.take();
        if (switchingTo == nullptr)
            return;
        switchGain.setTargetValue (0.0f);
    }

    // Silence can switch at once; sound fades out first.
    if (! resting && switchGain.getCurrentValue() > 0.0f)
        return;

    if (auto* newer = handover.take())
        handover.retire (std::exchange (switchingTo, newer));
    handover.retire (setup.release());
    setup.reset (std::exchange (switchingTo, nullptr));
    dryDelayLength = juce::jlimit (0, maxDryDelay, setup->getLatency());
    silentSamples = 0;
    ranOffline = isNonRealtime();
    switchGain.setTargetValue (1.0f);
}

void PluginProcessor::releaseResources() {}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void PluginProcessor::process (juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    if (! isPrepared)
        return;

    // The engine keeps state for the prepared channels only; further channels pass untouched.
    // A block longer than announced is processed in slices the engine was sized for.
    const int numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const int numSamples = buffer.getNumSamples();
    if (numChannels == buffer.getNumChannels() && numSamples <= preparedBlockSize)
        return processPreparedChannels (buffer, hostBypassed);

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), numChannels, start,
                                        juce::jmin (preparedBlockSize, numSamples - start));
        processPreparedChannels (slice, hostBypassed);
    }
}

void PluginProcessor::processPreparedChannels (juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    switchToOfferedSetup();
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    bool silent = true;
    for (int channel = 0; channel < numChannels; ++channel)
        silent = silent && nonFinite::silenceIn (buffer.getReadPointer (channel), (size_t) numSamples);

    // A sample that is not a finite number (another plug-in's fault) is heard as silence, on
    // the processed and the dry path alike, and never reaches the meters or the filters.
    if (! silent)
        for (int channel = 0; channel < numChannels; ++channel)
            if (! nonFinite::noneIn (buffer.getReadPointer (channel), (size_t) numSamples))
                nonFinite::silence (buffer.getWritePointer (channel), (size_t) numSamples);

    // The dry path's memory holds only silence once as much of it has gone in as it delays.
    const bool drySilent = silentSamples >= dryDelayLength;
    silentSamples = silent ? juce::jmin (silentSamples + numSamples, maxDryDelay) : 0;

    const bool offline = isNonRealtime();
    if (offline != ranOffline)
        setup->takeOver (offline);
    ranOffline = offline;
    auto& engine = setup->engineFor (offline);
    engine.updateParameters();

    const bool active = ! parameterPointers->bypass->get() && ! hostBypassed;
    bypassRamp.setTargetValue (active ? 1.0f : 0.0f);

    resting = restingAllowed && silent && drySilent && ! bypassRamp.isSmoothing ((size_t) numChannels)
           && (! active || engine.restsOnSilence ((size_t) numChannels));

    if (resting)
    {
        buffer.clear();

        // The meters fall as they would over the silence the full path gives.
        const auto inputFall = levelAfter (0.0f, inputPeakHold);
        inputLevel.store (inputFall);
        if (active)
        {
            outputLevel.store (levelAfter (0.0f, outputPeakHold));
        }
        else
        {
            outputPeakHold = inputPeakHold;
            outputLevel.store (inputFall);
        }
        return;
    }

    // Dry copy, delayed by the reported latency; it runs on every block but resting ones (which
    // add only silence to a memory of silence) so that switching Bypass never meets a stale
    // dry signal.
    dryBuffer.makeCopyOf (buffer, true);
    setup->dryDelay.process (dryBuffer, numChannels, numSamples);

    if (! active && ! bypassRamp[0].isSmoothing())
    {
        for (size_t slot = 0; slot < 2; ++slot)
            bypassRamp[slot].skip (numSamples);
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, dryBuffer, channel, 0, numSamples);
        const auto level = measureLevel (dryBuffer, inputPeakHold);
        inputLevel.store (level);
        outputPeakHold = inputPeakHold;
        outputLevel.store (level);
        // The dry path's delay changes with the setup too.
        applySwitchGain (buffer, numChannels, numSamples);
        return;
    }

    buffer.applyGain (juce::Decibels::decibelsToGain (parameterPointers->input->get()));
    inputLevel.store (measureLevel (buffer, inputPeakHold));

    juce::dsp::AudioBlock<float> block (buffer);
    engine.process (block);
    setup->pad (offline, buffer, numChannels, numSamples);

    // The engine's tails decay into the denormal range now and then; turned down by the trim or
    // the crossfade they would reach the host as denormal samples, which slow its own arithmetic.
    juce::ScopedNoDenormals noDenormals;
    buffer.applyGain (juce::Decibels::decibelsToGain (parameterPointers->output->get()));
    outputLevel.store (measureLevel (buffer, outputPeakHold));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto& wet = bypassRamp[(size_t) channel];
        if (! wet.isSmoothing() && wet.getCurrentValue() == 1.0f)
            continue; // fully processed: the blend below would give the processed sample as is

        const auto* dry = dryBuffer.getReadPointer (channel);
        auto* out = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto m = wet.getNextValue();
            out[i] = (1.0f - m) * dry[i] + m * out[i];
        }
    }

    applySwitchGain (buffer, numChannels, numSamples);
}

void PluginProcessor::applySwitchGain (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (! switchGain.isSmoothing() && switchGain.getTargetValue() == 1.0f)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = switchGain.getNextValue();
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.getWritePointer (channel)[i] *= gain;
    }
}

bool PluginProcessor::isGliding() const noexcept
{
    if (bypassRamp.isSmoothing ((size_t) preparedChannels))
        return true;

    if (switchGain.isSmoothing())
        return true;

    // Once bypassed the engine does not run: its glides wait, unheard, until Bypass is off.
    return bypassRamp[0].getTargetValue() != 0.0f && setup != nullptr && setup->engineFor (isNonRealtime()).isGliding();
}

float PluginProcessor::measureLevel (const juce::AudioBuffer<float>& buffer, float& hold) const
{
    return levelAfter (buffer.getNumChannels() > 0 ? buffer.getMagnitude (0, buffer.getNumSamples()) : 0.0f, hold);
}

float PluginProcessor::levelAfter (float peak, float& hold) const noexcept
{
    if (peak >= hold)
        hold = peak;
    else
        hold *= 1.0f - meterDecay;

    const auto dB = hold > 0.0f ? juce::jmax (20.0f * std::log10 (hold), -60.0f) : -60.0f;
    return (dB + 60.0f) / 60.0f;
}

double PluginProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginProcessor::acceptsMidi() const { return false; }
bool PluginProcessor::producesMidi() const { return false; }
bool PluginProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    // Before the editor, or the standalone app's window around it, draws any text.
    ostrane::gui::widgets::useEmbeddedFaceIfSystemHasNoSansSerif();
    return new PluginEditor (*this);
}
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

    // A damaged block can carry a value that is not a number, which no parameter range can
    // clamp; such a parameter takes its default, like one whose value is missing. A value kept
    // as text is read here, so that the parameter state only ever converts numbers. (The
    // parameter state finds a parameter's child by its id, whatever the child's type.)
    for (auto child : tree)
        if (const auto value = readStoredNumber (child.getProperty (valueProperty)))
            child.setProperty (valueProperty, *value, nullptr);
        else
            child.removeProperty (valueProperty, nullptr);
    removeNotANumbers (tree);

    treeState.replaceState (tree);
    // The settings node inside the restored tree becomes the live one, so the preset menu
    // writes land where the next save reads them.
    if (auto restoredVariables = tree.getChildWithName (variablesType); restoredVariables.isValid())
        variableTree = restoredVariables;
    followOversamplingChoice();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
