#include "lv2/Lv2Instance.h"

#include "lv2/Lv2Editor.h"
#include "plugin/StateReader.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cmath>

namespace zephin::lv2
{
namespace
{
constexpr uint32_t everyPort = (1u << numParameters) - 1;
constexpr uint32_t bitOf (size_t index) { return 1u << index; }
} // namespace

Instance::Instance (double rate, int maximumBlock, const LV2_URID_Map* map)
    : sampleRate (rate),
      maximumBlockLength (std::max (1, maximumBlock))
{
    if (map != nullptr)
    {
        stateKey = map->map (map->handle, stateKeyUri);
        earlierStateKey = map->map (map->handle, earlierStateKeyUri);
        lackingKey = map->map (map->handle, portsTheHostLacksKeyUri);
        atomChunk = map->map (map->handle, LV2_ATOM__Chunk);
        atomString = map->map (map->handle, LV2_ATOM__String);
        atomInt = map->map (map->handle, LV2_ATOM__Int);
    }

    const juce::ScopedLock held (getMessageLock());
    processor = std::make_unique<PluginProcessor>();
    const auto& all = processor->getParameters();
    jassert (all.size() == numParameters);
    for (int i = 0; i < numParameters; ++i)
        parameters[(size_t) i] = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
}

Instance::~Instance()
{
    // The processor's timers and listeners are message-thread state.
    const juce::ScopedLock held (getMessageLock());
    // LV2 asks hosts to clean up a UI before its instance. Where one does not, the editor goes
    // with the processor it shows, and the UI does nothing until the host cleans it up.
    if (editor != nullptr)
        editor->close();
    processor.reset();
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
    if (port == freeWheelingPort)
        freeWheeling = static_cast<const float*> (data);
}

void Instance::activate()
{
    const juce::ScopedLock held (getMessageLock());
    processing.setSize (numChannels, maximumBlockLength);
    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlockLength);
    processor->prepareToPlay (sampleRate, maximumBlockLength);
}

void Instance::deactivate()
{
    const juce::ScopedLock held (getMessageLock());
    processor->releaseResources();
}

void Instance::run (uint32_t numSamples) noexcept
{
    // A changed port is a new value for its parameter, as automation gives one; the engine
    // glides to it. A port that keeps its value leaves the parameter to the editor. After a
    // restore every port applies, but for those whose value the host lacks.
    const auto takeAll = takePortValues.exchange (false);
    const auto lacking = portsTheHostLacks.load();
    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        if (parameterPorts[i] == nullptr)
            continue;
        const auto value = *parameterPorts[i];
        if (! std::isfinite (value))
            continue;
        const auto changed = value != appliedPortValues[i];
        const auto hostLacksIt = (lacking & bitOf (i)) != 0;
        appliedPortValues[i] = value;
        if (takeAll)
        {
            if (hostLacksIt)
                continue; // the state's value stands
        }
        else
        {
            if (! changed)
                continue;
            if (hostLacksIt)
                portsTheHostLacks.fetch_and (~bitOf (i)); // the host moved it: its value is real now
        }
        auto& target = *parameters[i];
        const auto normalised = target.convertTo0to1 (value);
        if (normalised != target.getValue())
        {
            target.setValue (normalised);
            unpublished[i] = true;
        }
    }

    // A free-wheeling host renders offline: the processor takes the offline oversampling path,
    // which the reported latency covers as well.
    processor->setNonRealtime (freeWheeling != nullptr && *freeWheeling > 0.5f);
    if (latency != nullptr)
        *latency = (float) processor->getRunningLatency();

    for (size_t c = 0; c < (size_t) numChannels; ++c)
        if (inputs[c] == nullptr || outputs[c] == nullptr)
            return;
    const auto capacity = (uint32_t) processing.getNumSamples();
    if (capacity == 0)
        return; // not activated

    // Both inputs of a slice are read before any output of it is written, so any sharing of
    // buffers between inputs and outputs works. Longer blocks than announced go in slices.
    for (uint32_t start = 0; start < numSamples; start += capacity)
    {
        const auto length = std::min (capacity, numSamples - start);
        for (size_t c = 0; c < (size_t) numChannels; ++c)
            std::copy_n (inputs[c] + start, length, processing.getWritePointer ((int) c));
        juce::AudioBuffer<float> block (processing.getArrayOfWritePointers(), numChannels, (int) length);
        if (enabled != nullptr && *enabled < 0.5f)
            processor->processBlockBypassed (block, noMidi);
        else
            processor->processBlock (block, noMidi);
        for (size_t c = 0; c < (size_t) numChannels; ++c)
            std::copy_n (processing.getReadPointer ((int) c), length, outputs[c] + start);
    }
}

void Instance::publishPortValues()
{
    const juce::ScopedLock held (getMessageLock());
    const juce::ScopedValueSetter<bool> following (followingHost, true);
    for (size_t i = 0; i < (size_t) numParameters; ++i)
        if (unpublished[i].exchange (false))
            parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
}

LV2_State_Status Instance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (stateKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;
    juce::MemoryBlock state;
    {
        const juce::ScopedLock held (getMessageLock());
        publishPortValues();
        processor->getStateInformation (state);
    }
    const auto status = store (handle, stateKey, state.getData(), state.getSize(), atomChunk, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    // The ports whose values the host saves only as defaults: at the next restore the state's
    // values stand over them again.
    if (const int32_t lacking = (int32_t) portsTheHostLacks.load(); status == LV2_STATE_SUCCESS && lacking != 0)
        return store (handle, lackingKey, &lacking, sizeof (lacking), atomInt, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    return status;
}

LV2_State_Status Instance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (stateKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    juce::MemoryBlock state;
    uint32_t lacking = 0;
    if (const auto* data = retrieve (handle, stateKey, &size, &type, &flags); data != nullptr && type == atomChunk)
    {
        state.append (data, size);
        if (const auto* bits = retrieve (handle, lackingKey, &size, &type, &flags);
            bits != nullptr && type == atomInt && size == sizeof (int32_t))
            lacking = (uint32_t) *static_cast<const int32_t*> (bits) & everyPort;
    }
    else if (const auto* text = retrieve (handle, earlierStateKey, &size, &type, &flags); text != nullptr && type == atomString)
    {
        // Text in JUCE's own base-64 form, as the bundles before this one wrote it. They had no
        // control ports: the host's ports hold only their defaults.
        if (! state.fromBase64Encoding (juce::String::fromUTF8 (static_cast<const char*> (text), (int) size)))
            return LV2_STATE_ERR_UNKNOWN;
        lacking = everyPort;
    }
    else
    {
        return LV2_STATE_ERR_NO_PROPERTY;
    }
    // The processor ignores a block it cannot read: the host hears of it, and the instance stays
    // as it was, taking its values from the ports as before.
    auto tree = readStateTree (state.getData(), (int) state.getSize());
    if (! tree.isValid())
        return LV2_STATE_ERR_UNKNOWN;

    {
        const juce::ScopedLock held (getMessageLock());
        // The parameter state compares what it restores with what it last heard of each parameter.
        publishPortValues();
        const juce::ScopedValueSetter<bool> following (followingHost, true);
        processor->restoreState (std::move (tree));
    }
    // The host saved its port values with the state and sets them again: from the next run on
    // they are the parameters' values, but for those the host lacks.
    portsTheHostLacks = lacking;
    valuesForTheHost = lacking;
    takePortValues = true;
    return LV2_STATE_SUCCESS;
}
} // namespace zephin::lv2
