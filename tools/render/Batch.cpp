/*
 * Shares numbered tasks among threads through one atomic counter. Finished reports wait until all
 * earlier ones are done, then whichever thread filled the gap prints them.
 */
#include "Batch.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace batch
{
void Report::warn (const juce::String& message)
{
    err += ("zephin-render: warning: " + prefix + message + "\n").toStdString();
}

void Report::fail (const juce::String& message)
{
    err += ("zephin-render: error: " + prefix + message + "\n").toStdString();
    failed = true;
}

size_t runAll (size_t count, int threads, const std::function<void (size_t, Report&)>& task,
               const std::function<void (const Report&)>& print)
{
    // Sized in advance, so each task can write its own report without a lock.
    std::vector<Report> reports (count);
    // Neighbouring flags share bytes, so they are written only under the lock.
    std::vector<bool> finished (count, false);
    std::atomic<size_t> next { 0 };
    std::mutex printing;
    size_t printed = 0, failed = 0;

    const auto work = [&]
    {
        for (auto i = next++; i < count; i = next++)
        {
            // Anything the task did not turn into a report of its own (memory running out on
            // a huge file, say) fails this task only; what it was writing went with the
            // unwinding.
            try
            {
                task (i, reports[i]);
            }
            catch (const std::exception& error)
            {
                reports[i].fail (juce::String ("unexpected error: ") + error.what());
            }
            catch (...)
            {
                reports[i].fail ("unexpected error");
            }

            const std::scoped_lock lock (printing);
            finished[i] = true;
            // If 1 and 2 finish before 0, nothing prints until 0 does; then all three follow at
            // once. The lock also keeps calls to print from overlapping.
            for (; printed < count && finished[printed]; ++printed)
            {
                if (reports[printed].failed)
                    ++failed;
                print (reports[printed]);
            }
        }
    };

    std::vector<std::thread> helpers;
    // The calling thread works too, so one fewer helper is started.
    for (int t = 1; t < threads && (size_t) t < count; ++t)
        helpers.emplace_back (work);
    work();
    for (auto& helper : helpers)
        helper.join();
    return failed;
}
} // namespace batch
