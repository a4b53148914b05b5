// How a program run by a test ended is what the test sees: a crash never passes for success.
#include "ChildProcesses.h"

#include <gtest/gtest.h>

#include <csignal>

// Runs small shell commands through runProgram and compares the exit code it gives with the
// expected one, then checks the two named queries, outOfTime and endedBySignal, and that both
// output streams are captured.
TEST (ChildProcesses, ReportHowAProgramEnded)
{
    struct Case
    {
        const char* what;
        juce::StringArray command;
        int seconds;
        int exitCode;
    };
    // A signal counts as 128 plus its number, so an abort (6) gives 134. The shell signals itself
    // through $$, so the program that was started is the one that dies.
    const Case cases[] {
        { "success", { "sh", "-c", "exit 0" }, 10, 0 },
        { "its own exit status", { "sh", "-c", "exit 3" }, 10, 3 },
        { "an abort", { "sh", "-c", "kill -ABRT $$" }, 10, 128 + SIGABRT },
        { "a segmentation fault", { "sh", "-c", "kill -SEGV $$" }, 10, 128 + SIGSEGV },
        { "the time limit", { "sleep", "30" }, 1, 124 },
        { "a program that is not there", { "zephin-no-such-program" }, 10, 127 },
    };
    for (const auto& c : cases)
    {
        const auto run = zephintest::runProgram (c.command, c.seconds);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.what << "\n" << run.output;
    }
    EXPECT_TRUE (zephintest::runProgram ({ "sleep", "30" }, 1).outOfTime());
    EXPECT_TRUE (zephintest::runProgram ({ "sh", "-c", "kill -ABRT $$" }, 10).endedBySignal (SIGABRT));

    const auto both = zephintest::runProgram ({ "sh", "-c", "echo to-out; echo to-err >&2" }, 10);
    EXPECT_TRUE (both.output.contains ("to-out") && both.output.contains ("to-err")) << both.output;
}
