// The memory a real process needs with the editor open: zephin-screenshot builds a processor,
// opens the editor and paints it whole.
#include "ChildProcesses.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <sys/resource.h>

TEST (EditorMemory, AProcessWithTheEditorOpenStaysUnderOneHundredMegabytes)
{
    const juce::TemporaryFile picture (".png");
    const auto run = zephintest::runProgram ({ ZEPHIN_SCREENSHOT, picture.getFile().getFullPathName() }, 60);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (picture.getFile().existsAsFile());

    // The largest resident size of any finished descendant of this process that was waited for:
    // the tool, the shell and `timeout` around it, of which the tool is by far the largest.
    rusage children {};
    ASSERT_EQ (getrusage (RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT (children.ru_maxrss, 100 * 1024) << "peak resident kB"; // about 53 MB today
}
