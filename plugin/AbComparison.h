#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

class PluginProcessor;

// Two sets of the parameters' values, A and B, for comparing two settings. The parameters hold
// the active set; the other one waits in a child of the settings node, so that it travels with
// the project. Until a user first switches or copies there is no such child, and the waiting set
// is a copy of the active one. A child that is damaged or foreign (a letter that is neither, a
// value missing or not a finite number) counts as none, and stays as it is until the sets next
// change. The active set's preset is the one the settings node names; the waiting set's is kept
// with its values.
//
// Every change is one undo step, and reaches the host as a user's would: each parameter that
// changes as a gesture of its own, the waiting set as a change of the instance's state.
// Message thread.
class AbComparison
{
public:
    enum class Set
    {
        a,
        b
    };

    explicit AbComparison (PluginProcessor& processor);

    Set getActive() const;
    static juce::String letterOf (Set set);

    // The waiting set's values take the parameters, and the active ones wait.
    void switchSets();
    // One set becomes a copy of the other, its preset's name included; nothing happens while
    // they are the same.
    void copy (Set from, Set to);
    bool setsDiffer() const;
    static juce::String copyStepName (Set from, Set to);

    static const juce::Identifier waitingSetType;
    static const juce::String switchStepName;

private:
    struct Values
    {
        std::vector<float> plain; // in the order of the processor's parameters
        juce::String preset;

        bool operator== (const Values& other) const { return plain == other.plain && preset == other.preset; }
    };
    struct Waiting
    {
        Set set;
        Values values;
    };

    std::optional<Waiting> readWaiting() const;
    Values activeValues() const;
    void storeWaiting (Set set, const Values& values);
    void applyToParameters (const Values& values);
    void reportStateChanged();

    PluginProcessor& processor;
    std::vector<juce::RangedAudioParameter*> parameters;

    JUCE_DECLARE_NON_COPYABLE (AbComparison)
};
