// The memory a real process needs with the editor open: zephin-screenshot builds a processor,
// opens the editor and paints it whole.
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <sys/resource.h>

TEST (EditorMemory, AProcessWithTheEditorOpenStaysUnderOneHundredMegabytes)
{
    const juce::TemporaryFile picture (".png");
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { ZEPHIN_SCREENSHOT, picture.getFile().getFullPathName() }));
    process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    ASSERT_EQ (process.getExitCode(), 0u);
    EXPECT_TRUE (picture.getFile().existsAsFile());

    // The largest resident size of any finished child of this process: the tool is the only one.
    rusage children {};
    ASSERT_EQ (getrusage (RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT (children.ru_maxrss, 100 * 1024) << "peak resident kB"; // about 53 MB today
}
