#pragma once
// zephin-render's batches: many files rendered at once, each reported in one piece.
#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace batch
{
// What rendering one file has to say; printed in one piece, so that files rendered at once
// never mix their lines.
struct Report
{
    juce::String prefix; // names the file
    std::string out, err;
    bool failed = false;

    void warn (const juce::String& message);
    void fail (const juce::String& message);
};

// Runs task (i, report) for every i below count, on up to `threads` threads that take the next
// i as they finish one, and prints each report (through `print`) in the order of i as soon as
// those before it are done. Whatever a task throws fails that task alone, with the error in its
// report; the others still run. Returns how many failed.
size_t runAll (size_t count, int threads, const std::function<void (size_t i, Report& report)>& task,
               const std::function<void (const Report& report)>& print);
} // namespace batch
