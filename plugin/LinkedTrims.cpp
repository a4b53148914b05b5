#include "plugin/LinkedTrims.h"

LinkedTrims::LinkedTrims (juce::RangedAudioParameter& in, juce::RangedAudioParameter& out)
    : input (in), output (out)
{
}

LinkedTrims::~LinkedTrims()
{
    // A host must never be left inside a gesture.
    inputGestureEnded();
}

float LinkedTrims::plain (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

void LinkedTrims::inputGestureStarted (bool linked)
{
    inputGestureEnded();
    following = linked;
    inputAtStart = plain (input);
    outputAtStart = plain (output);
}

void LinkedTrims::inputMoved()
{
    if (! following)
        return;

    // Measured from the gesture's start, so that Output comes back from its end when Input does.
    const auto target = output.convertTo0to1 (outputAtStart - (plain (input) - inputAtStart));
    if (target == output.getValue())
        return;
    if (! outputInGesture)
    {
        output.beginChangeGesture();
        outputInGesture = true;
    }
    output.setValueNotifyingHost (target);
}

bool LinkedTrims::inputGestureEnded()
{
    following = false;
    if (! outputInGesture)
        return false;
    outputInGesture = false;
    output.endChangeGesture();
    return true;
}
