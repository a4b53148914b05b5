// zephin-render run as a real process on real files.
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

namespace
{
struct RunResult
{
    int exitCode;
    juce::String output;
};

RunResult runRenderer (const juce::StringArray& arguments)
{
    juce::StringArray command { ZEPHIN_RENDER };
    command.addArray (arguments);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start" };
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

juce::AudioBuffer<float> testSignal (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (3);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, 0.3f * std::sin ((float) i * 0.031f * (float) (c + 1)) + 0.05f * (random.nextFloat() - 0.5f));
    return buffer;
}

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate = 44100.0, int bits = 24)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr);
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

struct ReadAudio
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    unsigned int bits = 0;
};

ReadAudio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    EXPECT_NE (reader, nullptr) << file.getFullPathName();
    if (reader == nullptr)
        return {};
    ReadAudio result { juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples), reader->sampleRate, reader->bitsPerSample };
    reader->read (&result.audio, 0, result.audio.getNumSamples(), 0, true, true);
    return result;
}

struct RenderTool : ::testing::Test
{
    juce::TemporaryFile folderName;
    juce::File folder;
    juce::File input;

    void SetUp() override
    {
        folder = folderName.getFile();
        ASSERT_TRUE (folder.createDirectory());
        input = folder.getChildFile ("in put.wav");
        writeAudio (input, testSignal (2, 30000));
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }
};
} // namespace

// Output lines up with the input sample for sample: the latency is cut from the start and the
// tail flushed, so the compensated render is the plain one moved earlier by the latency.
TEST_F (RenderTool, RemovesTheLatencyAndKeepsTheLength)
{
    const juce::StringArray settings { "--preset", "WARM MASTER", "--set", "punchID=0.4", "--set", "outputID=-2", "--bits", "32" };
    auto compensated = settings, plain = settings;
    compensated.addArray ({ input.getFullPathName(), path ("aligned.wav") });
    plain.addArray ({ "--keep-latency", input.getFullPathName(), path ("plain.wav") });
    const auto first = runRenderer (compensated);
    ASSERT_EQ (first.exitCode, 0) << first.output;
    EXPECT_TRUE (first.output.startsWith ("peak ")) << first.output;
    ASSERT_EQ (runRenderer (plain).exitCode, 0);

    const auto aligned = readAudio (folder.getChildFile ("aligned.wav"));
    const auto late = readAudio (folder.getChildFile ("plain.wav"));
    ASSERT_EQ (aligned.audio.getNumSamples(), 30000);
    ASSERT_EQ (late.audio.getNumSamples(), 30000);
    EXPECT_EQ (aligned.bits, 32u);
    EXPECT_EQ (aligned.rate, 44100.0);

    const auto matchesAtShift = [&] (int shift)
    {
        for (int i = 0; i + shift < 30000; ++i)
            if (aligned.audio.getSample (0, i) != late.audio.getSample (0, i + shift))
                return false;
        return true;
    };
    int latency = 1;
    while (latency < 64 && ! matchesAtShift (latency))
        ++latency;
    ASSERT_LT (latency, 64) << "no shift lines the two renders up";
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i + latency < 30000; ++i)
            ASSERT_EQ (aligned.audio.getSample (c, i), late.audio.getSample (c, i + latency)) << c << " " << i;
}

TEST_F (RenderTool, ReadsAndWritesEveryBasicFormatInMonoAndStereo)
{
    const auto mono = folder.getChildFile ("mono.aiff");
    writeAudio (mono, testSignal (1, 9000), 48000.0, 16);
    const auto flac = folder.getChildFile ("stereo.flac");
    writeAudio (flac, testSignal (2, 9000), 96000.0, 24);

    struct Case { juce::File in; const char* out; int channels, samples; double rate; unsigned int bits; };
    const Case cases[] {
        { mono, "mono-out.wav", 1, 9000, 48000.0, 16 },
        { flac, "stereo-out.aif", 2, 9000, 96000.0, 24 },
        { input, "out.flac", 2, 30000, 44100.0, 24 },
    };
    for (const auto& c : cases)
    {
        const auto result = runRenderer ({ "--set", "mainID=50", "--block", "100", c.in.getFullPathName(), path (c.out) });
        ASSERT_EQ (result.exitCode, 0) << c.out << ": " << result.output;
        const auto read = readAudio (folder.getChildFile (c.out));
        EXPECT_EQ (read.audio.getNumChannels(), c.channels) << c.out;
        EXPECT_EQ (read.audio.getNumSamples(), c.samples) << c.out;
        EXPECT_EQ (read.rate, c.rate) << c.out;
        EXPECT_EQ (read.bits, c.bits) << c.out;
        EXPECT_GT (read.audio.getMagnitude (0, read.audio.getNumSamples()), 0.1f) << c.out;
    }
}

TEST_F (RenderTool, ClampsOutOfRangeValuesWithAWarning)
{
    const auto result = runRenderer ({ "--set", "clipDrive1ID=45", "--set", "inputID=-99", input.getFullPathName(), path ("clamped.wav") });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("warning: clipDrive1ID = 45 is outside 0 .. 30; using 30")) << result.output;
    EXPECT_TRUE (result.output.contains ("warning: inputID = -99 is outside -30 .. 20; using -30")) << result.output;
    EXPECT_TRUE (folder.getChildFile ("clamped.wav").existsAsFile());
}

// Another program's damage in the input is reported, where it is and how much, and rendered as
// silence; samples that a 16-bit file can only hold at full scale are counted.
TEST_F (RenderTool, ReportsDamagedInputAndClippedOutput)
{
    auto damagedAudio = testSignal (2, 30000);
    damagedAudio.setSample (1, 1000, std::numeric_limits<float>::quiet_NaN());
    damagedAudio.setSample (0, 2000, std::numeric_limits<float>::infinity());
    damagedAudio.setSample (1, 2000, -std::numeric_limits<float>::infinity());
    const auto damaged = folder.getChildFile ("damaged.wav");
    writeAudio (damaged, damagedAudio, 44100.0, 32);

    const auto result = runRenderer ({ damaged.getFullPathName(), path ("repaired.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("has 3 samples that are not finite numbers, the first at sample 1000 (0.023 s) "
                                         "of channel 2; they were rendered as silence")) << result.output;
    const auto repaired = readAudio (folder.getChildFile ("repaired.wav")).audio;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < repaired.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (repaired.getSample (c, i))) << c << " " << i;

    struct Case { const char* bits; bool clips; };
    for (const auto& c : { Case { "16", true }, Case { "32", false } })
    {
        const auto loud = runRenderer ({ "--set", "outputID=20", "--bits", c.bits, input.getFullPathName(), path ("loud.wav") });
        ASSERT_EQ (loud.exitCode, 0) << loud.output;
        EXPECT_EQ (loud.output.contains ("beyond full scale and clipped by the 16-bit output"), c.clips) << c.bits << ": " << loud.output;
    }
}

// Every refusal says why, exits non-zero and writes nothing.
TEST_F (RenderTool, RefusesBadRequestsWithoutWritingAnything)
{
    const auto notAudio = folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("this is not audio");
    const auto wide = folder.getChildFile ("wide.wav");
    writeAudio (wide, testSignal (3, 1000));

    struct Case { juce::StringArray arguments; const char* message; };
    const auto in = input.getFullPathName();
    const auto out = path ("result.wav");
    const Case cases[] {
        { { path ("missing.wav"), out }, "no such file" },
        { { notAudio.getFullPathName(), out }, "not a WAV, AIFF or FLAC file" },
        { { wide.getFullPathName(), out }, "only mono and stereo" },
        { { in, path ("result.mp3") }, "use a .wav, .aif, .aiff or .flac name" },
        { { "--preset", "NO SUCH PRESET", in, out }, "unknown preset \"NO SUCH PRESET\"" },
        { { "--set", "driveID=3", in, out }, "unknown parameter id \"driveID\"" },
        { { "--set", "mainID=loud", in, out }, "value for mainID is not a number: \"loud\"" },
        { { "--set", "mainID=", in, out }, "value for mainID is not a number" },
        { { in, in }, "OUTPUT is the same file as INPUT" },
        { { "--bits", "32", in, path ("result.flac") }, "cannot be written with 32 bits" },
        { { "--block", "0", in, out }, "--block needs a whole number" },
        { { "--wobble", in, out }, "unknown option --wobble" },
        { { in }, "expected INPUT and OUTPUT" },
    };
    for (const auto& c : cases)
    {
        const auto result = runRenderer (c.arguments);
        EXPECT_NE (result.exitCode, 0) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.message)) << c.arguments.joinIntoString (" ") << "\n" << result.output;
        EXPECT_FALSE (folder.getChildFile ("result.wav").exists());
        EXPECT_FALSE (folder.getChildFile ("result.mp3").exists());
        EXPECT_FALSE (folder.getChildFile ("result.flac").exists());
    }
    EXPECT_EQ (readAudio (input).audio.getNumSamples(), 30000);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

TEST (RenderToolPresets, ListsTheTenFactoryPresetsInNameOrder)
{
    const auto result = runRenderer ({ "--list-presets" });
    ASSERT_EQ (result.exitCode, 0);
    EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()),
               juce::StringArray ({ "BOOST DETAILS", "CLEAN BOOST", "HOT AIR", "HOT TAPE", "MAGIC TOUCH", "MIX FINISHER",
                                    "PUNCHY DRUMS", "PUNCHY SNARE", "TAPE SMILE", "WARM MASTER" }));
}
