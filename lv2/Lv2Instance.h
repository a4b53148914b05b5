#pragma once

#include "lv2/Lv2Ports.h"
#include "plugin/PluginProcessor.h"

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>

namespace zephin::lv2
{
// JUCE's runtime, shared by every instance and editor the host has open from this module.
struct JuceRuntime
{
    JuceRuntime() { juce::initialiseJuce_GUI(); }
    ~JuceRuntime() { juce::shutdownJuce_GUI(); }
};

// One plug-in instance: the processor behind the ports. The host's control values become the
// parameters' values as automation does; listeners (the editor, the parameter state) hear of
// them on the message thread, as nothing on the audio thread may lock or allocate.
class Instance : private juce::Timer
{
public:
    // Without the host's URID map (simple hosts such as lv2apply) there is no saved state.
    Instance (double sampleRate, int maximumBlockLength, const LV2_URID_Map* map);
    ~Instance() override;

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void deactivate();
    void run (uint32_t numSamples) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    PluginProcessor& getProcessor() noexcept { return processor; }
    juce::RangedAudioParameter& parameter (int index) const noexcept { return *parameters[(size_t) index]; }

    // Message thread: tells the parameters' listeners of the values that came through the ports.
    void publishPortValues();

    // True while the parameters change because of the host (its ports or a restored state):
    // the editor does not send such changes back.
    bool isFollowingHost() const noexcept { return followingHost.load(); }

    // True once after a state of the earlier bundles was restored: the host saved no values for
    // these ports, so the state's values stand, and an editor, once open, sends them to the host.
    bool takeValuesTheHostLacks() noexcept { return hostLacksValues.exchange (false); }

private:
    void timerCallback() override { publishPortValues(); }

    juce::SharedResourcePointer<JuceRuntime> runtime;
    PluginProcessor processor;
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};

    double sampleRate;
    int maximumBlockLength;
    std::array<const float*, numChannels> inputs {};
    std::array<float*, numChannels> outputs {};
    std::array<const float*, numParameters> parameterPorts {};
    const float* enabled = nullptr;
    float* latency = nullptr;
    juce::MidiBuffer noMidi;

    // Audio thread: each port's value when last applied. Every port applies at the first run
    // and at the first after a restore of our own state.
    std::array<float, numParameters> appliedPortValues {};
    std::atomic<bool> applyAllPortValues { true };
    // After an earlier bundle's state: the ports' present values count as applied.
    std::atomic<bool> keepParameterValues { false };
    std::atomic<bool> hostLacksValues { false };
    std::array<std::atomic<bool>, numParameters> unpublished {};
    std::atomic<bool> followingHost { false };

    LV2_URID stateKey = 0, earlierStateKey = 0, atomChunk = 0, atomString = 0;
};
} // namespace zephin::lv2
