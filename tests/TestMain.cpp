#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Whatever a test opens (the editor's preset menu creates its folder in the documents
    // folder) lands in a home folder of its own, never in the real one. ctest runs test programs
    // side by side, so the folder must be new to this process: mkdtemp makes the name and the
    // folder in one step. A name drawn first and created after can be drawn by two processes at
    // once (JUCE's Uuid is seeded from the clock): one of them failed to create it, and had it
    // gone on, the first to finish would have deleted the other's files.
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/zephin-test-home-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::fprintf (stderr, "cannot create the test home %s: %s\n", pattern.c_str(), std::strerror (errno));
        return 1;
    }
    const juce::File home (pattern);
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Temporary files and folders (JUCE's TemporaryFile draws its names from a clock-seeded
    // Random too) go inside the same folder, for this process and the programs it starts.
    const auto temporaries = home.getChildFile ("tmp");
    if (! temporaries.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", temporaries.getFullPathName().toRawUTF8());
        home.deleteRecursively();
        return 1;
    }
    setenv ("TMPDIR", temporaries.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
