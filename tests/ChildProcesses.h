// Running a program from a test and learning how it ended.
//
// juce::ChildProcess reports an exit code of 0 for a program that a signal ended, so a crash
// would read as success. The program runs instead under `timeout` and the shell, and the shell
// reports a signal's end as a status like any other.
#pragma once

#include <juce_core/juce_core.h>

namespace zephintest
{
struct ProgramRun
{
    // The program's own exit status; 128 plus the signal's number when a signal ended it (as the
    // shell gives it); 124 when it ran out of time; 127 when it could not be found or started;
    // -1 when the shell around it did not end.
    int exitCode = 127;
    // What it wrote to its standard output and standard error.
    juce::String output;

    bool outOfTime() const { return exitCode == 124; }
    bool endedBySignal (int signal) const { return exitCode == 128 + signal; }
};

// Runs `command` for at most `seconds`, then stops it (and kills it 5 s later if it still runs).
inline ProgramRun runProgram (const juce::StringArray& command, int seconds)
{
    // `timeout` ends itself with its program's signal; the shell's `exit $?` turns that into a
    // status, and keeps the shell from handing its place to the program.
    juce::StringArray full { "sh", "-c", "timeout --kill-after=5 " + juce::String (seconds) + " \"$@\"; exit $?", "sh" };
    full.addArray (command);
    juce::ChildProcess process;
    if (! process.start (full))
        return { 127, "cannot start " + full.joinIntoString (" ") };
    ProgramRun run;
    run.output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (20000))
    {
        process.kill();
        return { -1, run.output + "\n(the shell around " + command[0] + " did not end)" };
    }
    run.exitCode = (int) process.getExitCode();
    return run;
}
} // namespace zephintest
