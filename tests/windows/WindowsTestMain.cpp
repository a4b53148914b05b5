#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Runs the tests with JUCE's message manager in place, as a host's message thread would be.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
