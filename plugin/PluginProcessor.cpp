#include "plugin/PluginProcessor.h"

#include "plugin/NumberText.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginEditor.h"
#include "plugin/SettingFlags.h"
#include "plugin/StateReader.h"
#include "plugin/UndoSteps.h"
#include "plugin/dsp/NonFinite.h"
#include "widgets/Fonts.h"

#include <cmath>

namespace
{
const juce::Identifier variablesType { "Variables" };
const juce::Identifier settingType { "Parameter" };
const juce::Identifier settingId { "id" };
const juce::Identifier valueProperty { "value" };

// The latency reported before a host first prepares is the one at this rate.
constexpr double usualSampleRate = 48000.0;

// JUCE 7's VST3 wrapper publishes a one-entry program list, and VST3 hosts reject a program
// without a name.
const juce::String defaultProgramName { "Default" };

// A host's text for a value ("-3.5 dB") reads as JUCE's own conversion reads it, through the
// bounded reader: JUCE's overflows an int on a long exponent, and reads "nan" as a value that no
// range clamps. A text with no number is 0, as JUCE has it.
float floatFromText (const juce::String& text)
{
    return (float) withinFloatRange (readLeadingNumber (text).value_or (0.0));
}

bool boolFromText (const juce::String& text)
{
    const auto word = text.toLowerCase();
    if (word == "on" || word == "yes" || word == "true")
        return true;
    if (word == "off" || word == "no" || word == "false")
        return false;
    // JUCE takes the whole number the text starts with.
    return std::abs (readLeadingNumber (text).value_or (0.0)) >= 1.0;
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name, float min, float max)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (min, max, 0.01f, 1.0f, false),
                                                        0.0f, juce::AudioParameterFloatAttributes().withValueFromStringFunction (floatFromText));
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
    // For a host that asks before preparing; the usual rate gives what preparing at any does.
    setLatencySamples (ToneSetup::latencyFor (runningChoice, usualSampleRate));
}

PluginProcessor::~PluginProcessor()
{
    variableTree.removeListener (this);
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
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassID, 1 }, bypassName, false,
                                                            juce::AudioParameterBoolAttributes().withValueFromStringFunction (boolFromText)));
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
        setLatencySamples (setups.getRunningLatency());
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
    setups.prepare (runningChoice, sampleRate, preparedBlockSize, preparedChannels, *parameterPointers, isNonRealtime());

    bypassRamp.reset (sampleRate, 0.02);
    bypassRamp.setCurrentAndTargetValue (1.0f);
    loudnessMatch.prepare (sampleRate);
    matchingLoudness = false;

    for (auto rendersOffline : { false, true })
        setups.running()->engineFor (rendersOffline).updateParameters();

    // The dry path is aligned to the latency reported: the engine's, to the nearest sample.
    dryDelayLength = juce::jlimit (0, maxDryDelay, setups.getRunningLatency());
    silentSamples = 0;
    resting = false;
    outputWasQuiet = true;

    meterDecay = 1.0f - std::pow (10.0f, -20.0f / ((float) sampleRate * 20.0f / (float) preparedBlockSize));

    if (dryBuffer.getNumChannels() != preparedChannels || dryBuffer.getNumSamples() != preparedBlockSize)
        dryBuffer.setSize (preparedChannels, preparedBlockSize);
    return true;
}

bool PluginProcessor::setOversampling (const OversamplingChoice& choice)
{
    if (! choice.isOffered())
        return false;
    if (choice == getOversampling())
        return true;
    // Named as the editor's menu names the choice, for "Undo Oversampling".
    undoSteps::record (treeState, "Oversampling", [&]
    {
        // Both properties first, then one new setup for the pair.
        const juce::ScopedValueSetter<bool> both (writingChoice, true);
        variableTree.setProperty (OversamplingChoice::playingProperty, choice.playing, &undoManager);
        variableTree.setProperty (OversamplingChoice::offlineProperty, choice.offline, &undoManager);
    });
    followOversamplingChoice();
    return true;
}

void PluginProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // A choice made, undone or redone, or arriving with a preset's or a session's settings.
    if (! writingChoice && (property == OversamplingChoice::playingProperty || property == OversamplingChoice::offlineProperty))
        followOversamplingChoice();
    if (property == settingFlags::matchLoudness)
        followMatchLoudness();
}

void PluginProcessor::followMatchLoudness()
{
    matchLoudnessChosen.store (settingFlags::isOn (variableTree, settingFlags::matchLoudness));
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
        if (isPrepared)
        {
            auto next = std::make_unique<ToneSetup>();
            next->prepare (choice, preparedRate, preparedBlockSize, preparedChannels, *parameterPointers, true);
            latency = next->getLatency();
            setups.offer (std::move (next));
        }
        else
        {
            // A host may ask before it prepares, at the rate it last prepared or the usual one.
            latency = ToneSetup::latencyFor (choice, preparedRate > 0.0 ? preparedRate : usualSampleRate);
        }
    }
    setLatencySamples (latency);
    // An undo can bring back a choice with the same latency, which the latency report alone
    // would not make the host save.
    if (! restoringState)
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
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
    // The block goes in slices the engine was sized for (most often the whole block), cut where
    // a switch comes; an empty block still makes one empty stretch.
    const int numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const int numSamples = buffer.getNumSamples();
    int start = 0;
    do
        start += processStretch (buffer, numChannels, start, juce::jmin (preparedBlockSize, numSamples - start), hostBypassed);
    while (start < numSamples);
}

int PluginProcessor::processStretch (juce::AudioBuffer<float>& buffer, int numChannels, int start, int available,
                                     bool hostBypassed)
{
    const auto stretch = setups.beginStretch (isNonRealtime(), resting || outputWasQuiet, available);
    if (stretch.newSetup)
    {
        dryDelayLength = juce::jlimit (0, maxDryDelay, setups.getRunningLatency());
        silentSamples = 0;
    }
    // A view of the host's channels: no copy, no allocation.
    juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), numChannels, start, stretch.length);
    processPreparedChannels (slice, hostBypassed);
    outputWasQuiet = resting || slice.getMagnitude (0, stretch.length) < quietLevel;
    return stretch.length;
}

void PluginProcessor::processPreparedChannels (juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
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

    auto& setup = *setups.running();
    const bool offline = setups.runsOffline();
    auto& engine = setups.engine();
    engine.updateParameters();

    const bool active = ! parameterPointers->bypass->get() && ! hostBypassed;
    bypassRamp.setTargetValue (active ? 1.0f : 0.0f);

    // The match is measured afresh each time the setting comes on. The host's own bypass plays
    // the dry signal at its own level.
    const bool matching = matchLoudnessChosen.load (std::memory_order_relaxed);
    if (matching && ! matchingLoudness)
        loudnessMatch.restart();
    matchingLoudness = matching;
    loudnessMatch.setMatching (matching && ! hostBypassed);
    // Once the setting is off the gain still returns to unity before the dry path is left alone.
    const bool dryGained = matching || ! loudnessMatch.isAtUnity();

    resting = restingAllowed && silent && drySilent && ! bypassRamp.isSmoothing ((size_t) numChannels)
           && ((! active && ! matching) || engine.restsOnSilence ((size_t) numChannels));

    if (resting)
    {
        buffer.clear();
        if (matching)
            loudnessMatch.measureSilence (numSamples);
        if (dryGained)
            loudnessMatch.skip (numSamples);
        setups.applyDip (buffer, numChannels, numSamples); // moves on in silence too

        // The meters fall as they would over the silence the full path gives.
        const auto inputFall = levelAfter (0.0f, inputPeakHold);
        inputLevel.store (inputFall);
        if (active || matching)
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
    setup.dryDelay.process (dryBuffer, numChannels, numSamples);

    // While matching, the chain runs on under Bypass, unheard, for the match to follow.
    const bool bypassedAtRest = ! active && ! bypassRamp[0].isSmoothing();
    if (bypassedAtRest && ! matching)
    {
        for (size_t slot = 0; slot < 2; ++slot)
            bypassRamp[slot].skip (numSamples);
        if (dryGained)
            loudnessMatch.applyGain (dryBuffer, numSamples);
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, dryBuffer, channel, 0, numSamples);
        const auto level = measureLevel (dryBuffer, inputPeakHold);
        inputLevel.store (level);
        outputPeakHold = inputPeakHold;
        outputLevel.store (level);
        // The dry path's delay changes with the setup too.
        setups.applyDip (buffer, numChannels, numSamples);
        return;
    }

    buffer.applyGain (juce::Decibels::decibelsToGain (ParameterPointers::read (*parameterPointers->input)));
    if (! bypassedAtRest)
        inputLevel.store (measureLevel (buffer, inputPeakHold));

    juce::dsp::AudioBlock<float> block (buffer);
    engine.process (block);
    setup.pad (offline, buffer, numChannels, numSamples);

    // The engine's tails decay into the denormal range now and then; turned down by the trim or
    // the crossfade they would reach the host as denormal samples, which slow its own arithmetic.
    juce::ScopedNoDenormals noDenormals;
    buffer.applyGain (juce::Decibels::decibelsToGain (ParameterPointers::read (*parameterPointers->output)));
    if (matching)
        loudnessMatch.measure (dryBuffer, buffer, numChannels, numSamples);

    // The meters show what is heard: bypassed, the dry signal going in and coming out matched.
    if (bypassedAtRest)
        inputLevel.store (measureLevel (dryBuffer, inputPeakHold));
    else
        outputLevel.store (measureLevel (buffer, outputPeakHold));

    if (dryGained)
    {
        if (bypassRamp.restsAt (0, 1.0f) && (numChannels < 2 || bypassRamp.restsAt (1, 1.0f)))
            loudnessMatch.skip (numSamples); // the dry signal is not heard
        else
            loudnessMatch.applyGain (dryBuffer, numSamples);
    }

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto& wet = bypassRamp[(size_t) channel];
        if (! wet.isSmoothing() && wet.getCurrentValue() == 1.0f)
            continue; // fully processed: the blend below would give the processed sample as is
        if (bypassRamp.restsAt ((size_t) channel, 0.0f))
        {
            buffer.copyFrom (channel, 0, dryBuffer, channel, 0, numSamples);
            continue; // fully bypassed, the chain running on for the match
        }

        const auto* dry = dryBuffer.getReadPointer (channel);
        auto* out = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto m = wet.getNextValue();
            out[i] = (1.0f - m) * dry[i] + m * out[i];
        }
    }

    if (bypassedAtRest)
        outputLevel.store (measureLevel (buffer, outputPeakHold));
    setups.applyDip (buffer, numChannels, numSamples);
}

bool PluginProcessor::isGliding() const noexcept
{
    if (bypassRamp.isSmoothing ((size_t) preparedChannels))
        return true;

    if (setups.isDipping())
        return true;

    // Once bypassed the engine does not run, unless for the match: its glides wait, unheard,
    // until Bypass is off.
    return (bypassRamp[0].getTargetValue() != 0.0f || matchingLoudness) && setups.running() != nullptr && setups.engine().isGliding();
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
    restoreState (readStateTree (data, sizeInBytes));
}

void PluginProcessor::restoreState (juce::ValueTree tree)
{
    if (! tree.isValid())
        return;

    // A damaged block can carry a value that is not a number, which no parameter range can
    // clamp; such a parameter takes its default, like one whose value is missing. A value kept
    // as text is read here, so that the parameter state only ever converts numbers. (The
    // parameter state finds a parameter's child by its id, whatever the child's type.)
    for (auto child : tree)
        if (const auto value = readStoredNumber (child.getProperty (valueProperty)))
            child.setProperty (valueProperty, withinFloatRange (*value), nullptr);
        else
            child.removeProperty (valueProperty, nullptr);
    removeNotANumbers (tree);

    // The host restored what it saved, and needs no word that anything changed.
    const juce::ScopedValueSetter<bool> restoring (restoringState, true);
    treeState.replaceState (tree);
    // The settings node inside the restored tree becomes the live one, so the preset menu
    // writes land where the next save reads them.
    if (auto restoredVariables = tree.getChildWithName (variablesType); restoredVariables.isValid())
        variableTree = restoredVariables;
    followOversamplingChoice();
    followMatchLoudness();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
