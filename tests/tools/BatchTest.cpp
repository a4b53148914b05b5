// zephin-render's batch runner, with files that fail in every way a render can.
#include "Batch.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace
{
struct OwnFailure
{
    juce::String message;
};
} // namespace

// One file fails in the renderer's own way, one throws what the renderer never expects (memory
// running out, say) while its output is half written beside the target, one throws something
// that is not even an exception; each is reported on its own, the half-written output is gone,
// every other file is rendered, and the reports come in the order of the files.
TEST (Batch, EachFailureIsReportedForItsFileAndTheOthersAreRendered)
{
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    constexpr size_t files = 9;
    for (const int threads : { 1, 3 })
    {
        std::vector<batch::Report> printed;
        const auto failed = batch::runAll (files, threads, [&] (size_t i, batch::Report& report)
        {
            report.prefix = "file " + juce::String ((int) i) + ": ";
            const auto target = folder.getChildFile ("out" + juce::String ((int) i) + ".wav");
            juce::TemporaryFile partial (target);
            ASSERT_TRUE (partial.getFile().replaceWithText ("half of a file"));
            try
            {
                if (i == 2)
                    throw OwnFailure { "not a WAV, AIFF or FLAC file" };
                if (i == 4)
                    throw std::bad_alloc();
                if (i == 7)
                    throw 42;
            }
            catch (const OwnFailure& failure)
            {
                report.fail (failure.message);
                return;
            }
            ASSERT_TRUE (partial.overwriteTargetFileWithTemporary());
            report.out = "rendered\n";
        },
        [&] (const batch::Report& report) { printed.push_back (report); });

        EXPECT_EQ (failed, 3u);
        ASSERT_EQ (printed.size(), files);
        for (size_t i = 0; i < files; ++i)
        {
            EXPECT_TRUE (printed[i].prefix.endsWith (juce::String ((int) i) + ": ")) << "reports out of order";
            const bool fails = i == 2 || i == 4 || i == 7;
            EXPECT_EQ (printed[i].failed, fails) << i;
            EXPECT_EQ (folder.getChildFile ("out" + juce::String ((int) i) + ".wav").existsAsFile(), ! fails) << i;
        }
        EXPECT_NE (printed[2].err.find ("zephin-render: error: file 2: not a WAV"), std::string::npos) << printed[2].err;
        EXPECT_NE (printed[4].err.find ("file 4: unexpected error: std::bad_alloc"), std::string::npos) << printed[4].err;
        EXPECT_NE (printed[7].err.find ("file 7: unexpected error"), std::string::npos) << printed[7].err;
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), (int) files - 3) << "a half-written file was left";
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
            file.deleteFile();
    }
}
