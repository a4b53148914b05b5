#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/OversamplingChoice.h"
#include "plugin/ParameterPointers.h"
#include "plugin/ToneSetup.h"
#include "plugin/dsp/LoudnessMatch.h"
#include "plugin/dsp/RampPair.h"

#include <atomic>
#include <mutex>

class PluginProcessor : public juce::AudioProcessor,
                        private juce::ValueTree::Listener
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    // The host's own bypass switch: the same crossfade to the latency-aligned dry signal as
    // the Bypass parameter, so a bypassed track stays where the host's compensation puts it.
    using AudioProcessor::processBlockBypassed;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // The same for a state block already read (readStateTree); an invalid tree changes nothing.
    void restoreState (juce::ValueTree tree);

    // True while a control that is heard, or the Bypass crossfade, is still gliding toward the
    // value it was last set to. The glides move only while blocks are processed.
    bool isGliding() const noexcept;

    // Meter value of a block: 0 at or below -60 dBFS, 1 at 0 dBFS, linear in dB, above 1 when
    // hotter. Advances the given peak hold, which falls 20 dB per second of audio.
    float measureLevel (const juce::AudioBuffer<float>& buffer, float& hold) const;

    // On a silent track the processor rests: once the input is exact silence (either sign of
    // zero), the dry path holds only silence, no ramp moves and the engine has come to rest,
    // a block costs a scan of its input and the meters' fall. The output is then silence, as
    // the full path would give it. For tests and the bench, which compare the two, resting can
    // be switched off.
    void allowResting (bool allowed) noexcept { restingAllowed = allowed; }
    bool isResting() const noexcept { return resting; }

    // The instance's oversampling choice, as its settings node holds it. Message thread.
    OversamplingChoice getOversampling() const { return OversamplingChoice::readFrom (variableTree); }
    // A user's choice: one undo step, and the host is told the instance has changed. The new
    // factor takes over while playing through a dip to silence of a few milliseconds (the two
    // factors' outputs differ by a fraction of a sample, which a crossfade would comb), and the
    // host is given the new latency. A choice that is not offered is refused (false). Message
    // thread.
    bool setOversampling (const OversamplingChoice& choice);

    // The latency of what is heard now, which trails the one reported to the host by up to the
    // dip of a switch. Any thread.
    int getRunningLatency() const noexcept { return setups.getRunningLatency(); }

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState treeState;
    juce::ValueTree variableTree;

    // Levels for the editor's meters, after the input trim and after the output trim.
    std::atomic<float> inputLevel { 0.0f };
    std::atomic<float> outputLevel { 0.0f };

private:
    static juce::ValueTree createDefaultVariables();
    // prepareToPlay's work under the lock; false when the rate leaves it unprepared.
    bool prepareSetup (double sampleRate, int maximumExpectedSamplesPerBlock);
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    // Builds and offers a setup for the settings node's choice when that differs from the one
    // the audio runs, reports its latency and, unless a state is being restored, tells the host
    // the instance has changed. Message thread.
    void followOversamplingChoice();
    // Hands the "Match loudness" setting of the settings node to the audio thread. Message thread.
    void followMatchLoudness();
    void process (juce::AudioBuffer<float>& buffer, bool hostBypassed);
    // Processes the first numChannels channels of the block from start on, up to `available`
    // samples or to where a switch of setup or path comes, and returns how many that was.
    int processStretch (juce::AudioBuffer<float>& buffer, int numChannels, int start, int available, bool hostBypassed);
    void processPreparedChannels (juce::AudioBuffer<float>& buffer, bool hostBypassed);
    float levelAfter (float peak, float& hold) const noexcept;

    std::unique_ptr<ParameterPointers> parameterPointers;

    // What the audio thread runs; set up in prepareToPlay, replaced mid-stream when the choice
    // changes.
    SetupSwitch setups;
    // Building a setup off the audio thread (a changed choice) and preparing exclude each other.
    std::mutex preparing;
    OversamplingChoice runningChoice; // what the latest setup was built for, under `preparing`
    bool writingChoice = false;       // setOversampling is writing the settings node
    bool restoringState = false;      // restoreState is replacing the trees
    double preparedRate = 0.0;
    bool isPrepared = false;
    float inputPeakHold = 0.0f;
    float outputPeakHold = 0.0f;
    float meterDecay = 0.0f;
    int preparedChannels = 0;
    int preparedBlockSize = 0;
    juce::AudioBuffer<float> dryBuffer;
    RampPair bypassRamp;
    int dryDelayLength = 0;
    int silentSamples = 0; // exact silence in a row, up to a limit
    bool restingAllowed = true;
    bool resting = false;
    // The last stretch's output was below quietLevel: a switch needs no dip after it, so that an
    // export after a pause renders from its first sample as a fresh instance does.
    bool outputWasQuiet = true;
    static constexpr float quietLevel = 1.0e-6f; // -120 dBFS

    // "Match loudness": while the setting is on, the chain runs and both signals are measured
    // on every block, also while bypassed, and ZEPHIN's own Bypass plays the dry signal at the
    // processed signal's loudness. With the setting off none of it runs.
    std::atomic<bool> matchLoudnessChosen { false }; // written on the message thread
    bool matchingLoudness = false;                   // audio thread: the setting as it last ran
    LoudnessMatch loudnessMatch;

    static constexpr int maxDryDelay = 4096;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
