#pragma once

#include "plugin/PluginProcessor.h"

#include <map>
#include <string>
#include <vector>

namespace zephintest
{
// Gestures and value changes as a host sees them, one entry per event ("value" once per run of
// changes).
struct HostView : juce::AudioProcessorParameter::Listener
{
    explicit HostView (PluginProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
        {
            parameters.push_back (parameter);
            parameter->addListener (this);
        }
    }
    ~HostView() override
    {
        for (auto* parameter : parameters)
            parameter->removeListener (this);
    }
    void parameterValueChanged (int index, float) override
    {
        for (auto* list : { &events, &byParameter[idOf (index)] })
            if (list->empty() || list->back() != "value")
                list->push_back ("value");
    }
    void parameterGestureChanged (int index, bool starting) override
    {
        for (auto* list : { &events, &byParameter[idOf (index)] })
            list->push_back (starting ? "begin" : "end");
    }
    std::string idOf (int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter&> (*parameters[(size_t) index]).paramID.toStdString();
    }

    std::vector<juce::AudioProcessorParameter*> parameters;
    std::vector<std::string> events;
    std::map<std::string, std::vector<std::string>> byParameter; // the same, parameter by parameter
};

// Counts what the host is told that is no parameter's change: that the instance's own state
// changed, which has it mark the project as changed.
struct InstanceChanges : juce::AudioProcessorListener
{
    explicit InstanceChanges (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~InstanceChanges() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        instanceChanges += details.nonParameterStateChanged ? 1 : 0;
    }

    juce::AudioProcessor& processor;
    int instanceChanges = 0;
};

using Events = std::vector<std::string>;
const Events oneGesture { "begin", "value", "end" };
} // namespace zephintest
