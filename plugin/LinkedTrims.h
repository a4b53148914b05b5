#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Input and Output trims linked the other way round: while a user's gesture on Input lasts, and
// the link was on when it began, Output moves by as many decibels the other way as Input has
// moved since the gesture began, held at Output's ends. Output's change is a gesture of its own
// for the host, from its first move to the end of Input's gesture. Only the user's gestures
// follow: a host's automation of Input leaves Output alone. Message thread.
class LinkedTrims
{
public:
    LinkedTrims (juce::RangedAudioParameter& input, juce::RangedAudioParameter& output);
    ~LinkedTrims();

    void inputGestureStarted (bool linked);
    // Input has a new value within the gesture.
    void inputMoved();
    // True when Output followed during the gesture.
    bool inputGestureEnded();

private:
    static float plain (const juce::RangedAudioParameter& parameter);

    juce::RangedAudioParameter& input;
    juce::RangedAudioParameter& output;
    bool following = false;
    bool outputInGesture = false;
    float inputAtStart = 0.0f;
    float outputAtStart = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (LinkedTrims)
};
