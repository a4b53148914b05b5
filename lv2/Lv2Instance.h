#pragma once

#include "lv2/Lv2Ports.h"
#include "lv2/MessageLoop.h"
#include "plugin/PluginProcessor.h"

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>

namespace zephin::lv2
{
class Editor;

// One plug-in instance: the processor behind the ports. The host's control values become the
// parameters' values as automation does; listeners (the editor, the parameter state) hear of
// them on the message thread, as nothing on the audio thread may lock or allocate.
// Threads: see MessageLoop's contract; each member says its class.
class Instance
{
public:
    // Instantiation. Without the host's URID map (simple hosts such as lv2apply) there is no
    // saved state.
    Instance (double sampleRate, int maximumBlockLength, const LV2_URID_Map* map);
    ~Instance();

    // Audio.
    void connect (uint32_t port, void* data) noexcept;
    void run (uint32_t numSamples) noexcept;

    // Instantiation.
    void activate();
    void deactivate();
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // Any thread.
    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);

    // The rest: with the message lock held (the publishing takes it itself).
    PluginProcessor& getProcessor() noexcept { return *processor; }
    juce::RangedAudioParameter& parameter (int index) const noexcept { return *parameters[(size_t) index]; }
    juce::CriticalSection& getMessageLock() noexcept { return messageLoop->getLock(); }

    // The editor open on this instance, if any: the instance closes it when the host cleans up
    // the instance first.
    Editor* getEditor() const noexcept { return editor; }
    void setEditor (Editor* opened) noexcept { editor = opened; }

    // Tells the parameters' listeners of the values that came through the ports.
    void publishPortValues();

    // True while the parameters change because of the host (its ports or a restored state):
    // the editor does not send such changes back.
    bool isFollowingHost() const noexcept { return followingHost; }

    // The parameters whose values the host's ports do not hold (a bit for each, in parameter
    // order) and that no editor has sent to the host yet; taking them clears them. An editor
    // sends them, so that the host saves them with its ports from then on.
    uint32_t takeValuesForTheHost() noexcept { return valuesForTheHost.exchange (0); }

private:

    juce::SharedResourcePointer<MessageLoop> messageLoop;
    std::unique_ptr<PluginProcessor> processor;
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};

    double sampleRate;
    int maximumBlockLength;
    std::array<const float*, numChannels> inputs {};
    std::array<float*, numChannels> outputs {};
    std::array<const float*, numParameters> parameterPorts {};
    const float* enabled = nullptr;
    float* latency = nullptr;
    const float* freeWheeling = nullptr;
    juce::MidiBuffer noMidi;
    // Activation to deactivation: the block being processed, apart from the host's buffers,
    // which may share memory between the channels (LV2 allows any input to be any output).
    juce::AudioBuffer<float> processing;

    // Audio: each port's value when last applied.
    std::array<float, numParameters> appliedPortValues {};
    // At the first run and the first after a restore, the ports' values are taken anew.
    std::atomic<bool> takePortValues { true };
    // A bit for each port whose value the host holds only as a default: after a session of the
    // earlier bundles, which had no control ports, or a save made before the host held the
    // state's values. Such a port gives way to the state's value until the host moves it. Saved
    // with the state, so that the state's values survive any number of saves and loads.
    std::atomic<uint32_t> portsTheHostLacks { 0 };
    std::atomic<uint32_t> valuesForTheHost { 0 };
    std::array<std::atomic<bool>, numParameters> unpublished {};
    bool followingHost = false; // under the message lock
    Editor* editor = nullptr;   // under the message lock

    LV2_URID stateKey = 0, earlierStateKey = 0, lackingKey = 0, atomChunk = 0, atomString = 0, atomInt = 0;
};
} // namespace zephin::lv2
