#include "lv2/Lv2Instance.h"

#include <lv2/atom/atom.h>

#include <cmath>
#include <cstring>

namespace zephin::lv2
{
namespace
{
// Marks a stretch of changes as the host's own, for the editor not to send them back.
struct FollowingHost
{
    explicit FollowingHost (std::atomic<bool>& f) : flag (f) { flag = true; }
    ~FollowingHost() { flag = false; }
    std::atomic<bool>& flag;
};

constexpr int publishingHz = 30;
} // namespace

Instance::Instance (double rate, int maximumBlock, const LV2_URID_Map* map)
    : sampleRate (rate),
      maximumBlockLength (maximumBlock)
{
    if (map != nullptr)
    {
        stateKey = map->map (map->handle, stateKeyUri);
        earlierStateKey = map->map (map->handle, earlierStateKeyUri);
        atomChunk = map->map (map->handle, LV2_ATOM__Chunk);
        atomString = map->map (map->handle, LV2_ATOM__String);
    }

    const auto& all = processor.getParameters();
    jassert (all.size() == numParameters);
    for (int i = 0; i < numParameters; ++i)
        parameters[(size_t) i] = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
    startTimerHz (publishingHz);
}

Instance::~Instance()
{
    stopTimer();
}

void Instance::connect (uint32_t port, void* data) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        if (port == audioInputs[c])
            inputs[(size_t) c] = static_cast<const float*> (data);
        if (port == audioOutputs[c])
            outputs[(size_t) c] = static_cast<float*> (data);
    }
    if (port >= firstParameterPort && port < firstParameterPort + numParameters)
        parameterPorts[port - firstParameterPort] = static_cast<const float*> (data);
    if (port == enabledPort)
        enabled = static_cast<const float*> (data);
    if (port == latencyPort)
        latency = static_cast<float*> (data);
}

void Instance::activate()
{
    processor.setRateAndBufferSizeDetails (sampleRate, maximumBlockLength);
    processor.prepareToPlay (sampleRate, maximumBlockLength);
}

void Instance::deactivate()
{
    processor.releaseResources();
}

void Instance::run (uint32_t numSamples) noexcept
{
    // A changed port is a new value for its parameter, as automation gives one; the engine
    // glides to it. A port that keeps its value leaves the parameter to the editor.
    const auto applyAll = applyAllPortValues.exchange (false);
    const auto keepAll = keepParameterValues.exchange (false);
    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        if (parameterPorts[i] == nullptr)
            continue;
        const auto value = *parameterPorts[i];
        if (keepAll)
        {
            appliedPortValues[i] = value;
            continue;
        }
        if (! std::isfinite (value) || (value == appliedPortValues[i] && ! applyAll))
            continue;
        appliedPortValues[i] = value;
        auto& target = *parameters[i];
        const auto normalised = target.convertTo0to1 (value);
        if (normalised != target.getValue())
        {
            target.setValue (normalised);
            unpublished[i] = true;
        }
    }

    if (latency != nullptr)
        *latency = (float) processor.getLatencySamples();

    for (size_t c = 0; c < (size_t) numChannels; ++c)
        if (inputs[c] == nullptr || outputs[c] == nullptr)
            return;
    if (numSamples == 0)
        return;

    // The processor works in place on the output buffers.
    for (size_t c = 0; c < (size_t) numChannels; ++c)
        if (inputs[c] != outputs[c])
            std::memmove (outputs[c], inputs[c], numSamples * sizeof (float));
    juce::AudioBuffer<float> buffer (outputs.data(), numChannels, (int) numSamples);

    if (enabled != nullptr && *enabled < 0.5f)
        processor.processBlockBypassed (buffer, noMidi);
    else
        processor.processBlock (buffer, noMidi);
}

void Instance::publishPortValues()
{
    const FollowingHost following (followingHost);
    for (size_t i = 0; i < (size_t) numParameters; ++i)
        if (unpublished[i].exchange (false))
            parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
}

LV2_State_Status Instance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (stateKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;
    publishPortValues();
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return store (handle, stateKey, state.getData(), state.getSize(), atomChunk, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Instance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (stateKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    juce::MemoryBlock state;
    auto fromEarlierBundle = false;
    if (const auto* data = retrieve (handle, stateKey, &size, &type, &flags); data != nullptr && type == atomChunk)
    {
        state.append (data, size);
    }
    else if (const auto* text = retrieve (handle, earlierStateKey, &size, &type, &flags); text != nullptr && type == atomString)
    {
        // Text in JUCE's own base-64 form, as the bundles before this one wrote it.
        if (! state.fromBase64Encoding (juce::String::fromUTF8 (static_cast<const char*> (text), (int) size)))
            return LV2_STATE_ERR_UNKNOWN;
        fromEarlierBundle = true;
    }
    else
    {
        return LV2_STATE_ERR_NO_PROPERTY;
    }

    // The parameter state compares what it restores with what it last heard of each parameter.
    publishPortValues();
    {
        const FollowingHost following (followingHost);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }
    if (fromEarlierBundle)
    {
        // The earlier bundles had no control ports: the host's ports hold only their defaults,
        // and the state's values must not give way to them.
        keepParameterValues = true;
        hostLacksValues = true;
    }
    else
    {
        // The host saved its port values with the state and sets them again: from the next run
        // on they are the parameters' values.
        applyAllPortValues = true;
    }
    return LV2_STATE_SUCCESS;
}
} // namespace zephin::lv2
