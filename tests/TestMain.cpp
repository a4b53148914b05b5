#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Whatever a test opens (the editor's preset menu creates its folder in the documents
    // folder) lands in a home folder of its own, never in the real one. ctest runs test programs
    // side by side, so the name is unique to this process: a free name looked up first could be
    // taken by two processes at once, and the first to finish would delete the other's files.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zephin-test-home-" + juce::Uuid().toString());
    if (! home.createDirectory() || ! home.isDirectory())
    {
        std::fprintf (stderr, "cannot create the test home %s\n", home.getFullPathName().toRawUTF8());
        return 1;
    }
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
