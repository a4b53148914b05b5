// zephin-render run as a real process on real files.
#include "Alignment.h"
#include "ChildProcesses.h"
#include "ProcessorHelpers.h"
#include "presets/PresetLibrary.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

namespace
{
// Starts the real executable with the arguments as a list, so a path with a space stays one
// argument. The limit of 300 seconds turns a hang into a failed exit code, and the output returned
// holds both streams, which is why warnings and errors can be looked up in it.
zephintest::ProgramRun runRenderer (const juce::StringArray& arguments)
{
    juce::StringArray command { ZEPHIN_RENDER };
    command.addArray (arguments);
    return zephintest::runProgram (command, 300);
}

// The fixed seed makes two calls with the same shape return the same samples. Each channel has its
// own sine frequency, so swapped channels would show, and the noise of up to 0.025 either way
// keeps the signal from repeating, so that only one shift can line two renders up. The peak stays
// below 0.33, well under full scale.
juce::AudioBuffer<float> testSignal (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (3);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, 0.3f * std::sin ((float) i * 0.031f * (float) (c + 1)) + 0.05f * (random.nextFloat() - 0.5f));
    return buffer;
}

// The file name's extension chooses the format. The file should not exist yet, since a
// FileOutputStream opens an existing file at its end. A failed assertion here ends only this
// function: the test is marked as failed, but its caller runs on.
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate = 44100.0, int bits = 24)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr);
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream from the moment it was created. Letting go earlier would leak the
    // stream if no writer came back, and not letting go would delete it twice.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

struct ReadAudio
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    unsigned int bits = 0;
};

// Reads the whole file into memory together with the format it was stored in. A file that cannot
// be read gives an empty result and a failed expectation, because the ASSERT macros cannot be used
// in a function that returns a value; callers then fail on the length they check.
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

// The text is pasted unescaped into a single Parameter element, so it must be well-formed
// attributes, several of them separated by spaces, such as mainID="100.0" punchID="1.0".
juce::String presetDocument (const char* parameters)
{
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<ZEPHIN>\n  <Parameter ") + parameters + "/>\n</ZEPHIN>\n";
}

// The home folder is a temporary one (see TestMain); its preset folder holds a user preset, one
// that shares a factory preset's name and one that is damaged.
struct RenderTool : ::testing::Test
{
    // This only reserves a unique name; SetUp makes a folder of it.
    juce::TemporaryFile folderName;
    juce::File folder;
    juce::File input;
    juce::File presetFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Lumbrel/ZEPHIN");

    void SetUp() override
    {
        folder = folderName.getFile();
        ASSERT_TRUE (folder.createDirectory());
        // The space in the name is deliberate: every test that passes this path also checks that
        // it survives the command line whole.
        input = folder.getChildFile ("in put.wav");
        writeAudio (input, testSignal (2, 30000));

        ASSERT_TRUE (presetFolder.createDirectory());
        ASSERT_TRUE (presetFolder.getChildFile ("Mine.xml").replaceWithText (presetDocument ("mainID=\"70.0\"")));
        // Its values are there to be noticed: a render that took this file for the factory preset
        // of the same name would not match the reference in
        // StartsLikeAnInstanceThatHasIdledAtItsSettings.
        ASSERT_TRUE (presetFolder.getChildFile ("HOT TAPE.xml").replaceWithText (presetDocument ("mainID=\"100.0\" punchID=\"1.0\"")));
        ASSERT_TRUE (presetFolder.getChildFile ("Broken.xml").replaceWithText ("<ZEPHIN><Parameter mainID="));
    }
    // The folders must be emptied recursively, as the temporary file's own clean-up cannot remove
    // a folder with files in it. The preset folder is shared by all tests of this fixture, so
    // anything left there would show up in the next test's preset list.
    void TearDown() override
    {
        folder.deleteRecursively();
        presetFolder.deleteRecursively();
    }

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }
};
} // namespace

// Output lines up with the input sample for sample: the latency is cut from the start and the
// tail flushed, so the compensated render is the plain one moved earlier by the latency.
TEST_F (RenderTool, RemovesTheLatencyAndKeepsTheLength)
{
    // With 32 bits the samples are stored as floating point, so the two renders can be compared
    // for equality without rounding in between.
    const juce::StringArray settings { "--preset", "WARM MASTER", "--set", "punchID=0.4", "--set", "outputID=-2", "--bits", "32" };
    auto compensated = settings, plain = settings;
    compensated.addArray ({ input.getFullPathName(), path ("aligned.wav") });
    plain.addArray ({ "--keep-latency", input.getFullPathName(), path ("plain.wav") });
    const auto first = runRenderer (compensated);
    ASSERT_EQ (first.exitCode, 0) << first.output;
    // Nothing may come before the peak report, so a warning about these settings would fail here
    // too.
    EXPECT_TRUE (first.output.startsWith ("peak ")) << first.output;
    ASSERT_EQ (runRenderer (plain).exitCode, 0);

    const auto aligned = readAudio (folder.getChildFile ("aligned.wav"));
    const auto late = readAudio (folder.getChildFile ("plain.wav"));
    ASSERT_EQ (aligned.audio.getNumSamples(), 30000);
    ASSERT_EQ (late.audio.getNumSamples(), 30000);
    EXPECT_EQ (aligned.bits, 32u);
    EXPECT_EQ (aligned.rate, 44100.0);

    // Compares channel 0 only, over the part where both files have samples: at a shift of 10 that
    // is 29990 pairs, and the last 10 aligned samples have no partner.
    const auto matchesAtShift = [&] (int shift)
    {
        for (int i = 0; i + shift < 30000; ++i)
            if (aligned.audio.getSample (0, i) != late.audio.getSample (0, i + shift))
                return false;
        return true;
    };
    // The search starts at 1 because equality at 0 would mean that no latency had been removed. It
    // stops at the first shift that fits, or at 64, which the assertion below takes as none found.
    int latency = 1;
    while (latency < 64 && ! matchesAtShift (latency))
        ++latency;
    ASSERT_LT (latency, 64) << "no shift lines the two renders up";
    // The shift was found on channel 0; this holds the other channel to the same one and names the
    // first sample that differs.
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
    // No case passes --bits, so the expected rate and bit depth are those of the input: the 16-bit
    // AIFF must become a 16-bit WAV, and the 24-bit WAV a 24-bit FLAC.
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
        // Channels, length and format would also be right for a silent file, so the level is
        // checked as well; the input peaks near 0.3.
        EXPECT_GT (read.audio.getMagnitude (0, read.audio.getNumSamples()), 0.1f) << c.out;
    }
}

TEST_F (RenderTool, ClampsOutOfRangeValuesWithAWarning)
{
    // One value lies above its range and one below, so both ends are tried: 45 becomes 30 and -99
    // becomes -30. Clamping is no failure, and the file is still written.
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
    // Three bad samples at two positions: both channels are hit at 2000, so the expected count of
    // 3 shows that samples are counted per channel. The first is at 1000 / 44100 = 0.023 seconds,
    // and index 1 is reported as channel 2.
    damagedAudio.setSample (1, 1000, std::numeric_limits<float>::quiet_NaN());
    damagedAudio.setSample (0, 2000, std::numeric_limits<float>::infinity());
    damagedAudio.setSample (1, 2000, -std::numeric_limits<float>::infinity());
    const auto damaged = folder.getChildFile ("damaged.wav");
    // The 32-bit format is needed here, since integer samples cannot hold a NaN or an infinity.
    writeAudio (damaged, damagedAudio, 44100.0, 32);

    const auto result = runRenderer ({ damaged.getFullPathName(), path ("repaired.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("has 3 samples that are not finite numbers, the first at sample 1000 (0.023 s) "
                                         "of channel 2; they were rendered as silence")) << result.output;
    // A single NaN that reached a filter's state could spoil everything after it, so the whole
    // output is checked and not just the damaged positions.
    const auto repaired = readAudio (folder.getChildFile ("repaired.wav")).audio;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < repaired.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (repaired.getSample (c, i))) << c << " " << i;

    // The same loud render is written twice. Floating point keeps values beyond full scale, so
    // only the 16-bit file has something to clip and to report.
    struct Case { const char* bits; bool clips; };
    for (const auto& c : { Case { "16", true }, Case { "32", false } })
    {
        const auto loud = runRenderer ({ "--set", "outputID=20", "--bits", c.bits, input.getFullPathName(), path ("loud.wav") });
        ASSERT_EQ (loud.exitCode, 0) << loud.output;
        EXPECT_EQ (loud.output.contains ("beyond full scale and clipped by the 16-bit output"), c.clips) << c.bits << ": " << loud.output;
    }
}

// Every refusal says why, exits non-zero and writes nothing.
// Every factor renders, lined up with the input: a tone at full Heat comes out at the same place
// at each, and 4x is what the tool renders by default, to the sample.
TEST_F (RenderTool, RendersAtEveryOversamplingFactorLinedUp)
{
    const auto in = input.getFullPathName();
    const juce::StringArray settings { "--set", "heat=30", "--bits", "32" };
    // This run names no factor, which makes it the reference for the default.
    auto byDefault = settings;
    byDefault.addArray ({ in, path ("default.wav") });
    ASSERT_EQ (runRenderer (byDefault).exitCode, 0);
    const auto reference = readAudio (folder.getChildFile ("default.wav"));

    for (const auto* factor : { "1", "2", "4", "8", "16" })
    {
        auto arguments = settings;
        const auto name = juce::String ("at-") + factor + ".wav";
        arguments.addArray ({ "--oversampling", factor, in, path (name.toRawUTF8()) });
        const auto run = runRenderer (arguments);
        ASSERT_EQ (run.exitCode, 0) << factor << ": " << run.output;
        const auto rendered = readAudio (folder.getChildFile (name));
        ASSERT_EQ (rendered.audio.getNumSamples(), 30000) << factor;

        // Lined up to the whole sample: the factors' latencies differ by fractions of a sample,
        // and each is reported rounded, so the two renders are at most half a sample apart.
        const auto offset = zephintest::delayBetween (reference.audio, rendered.audio, 0, 100, 29000);
        // Half a sample comes from the rounding; the other 0.05 is room for the estimate of the
        // delay itself.
        EXPECT_LE (std::abs (offset), 0.55) << factor << "x is " << offset << " samples off the default render";
        if (juce::String (factor) == "4")
        {
            for (int i = 0; i < 30000; ++i)
                ASSERT_EQ (rendered.audio.getSample (1, i), reference.audio.getSample (1, i)) << i;
        }
    }
}

TEST_F (RenderTool, RefusesBadRequestsWithoutWritingAnything)
{
    const auto notAudio = folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("this is not audio");
    const auto wide = folder.getChildFile ("wide.wav");
    // Three channels make a valid file that the tool must still refuse.
    writeAudio (wide, testSignal (3, 1000));

    struct Case { juce::StringArray arguments; const char* message; };
    const auto in = input.getFullPathName();
    const auto out = path ("result.wav");
    // The cases differ in what is wrong: the input, the output name, a setting, an option or the
    // count of files. With --oversampling followed directly by the paths, the input's path stands
    // where the factor belongs, so the message about factors is expected rather than one about
    // missing files.
    const Case cases[] {
        { { path ("missing.wav"), out }, "no such file" },
        { { notAudio.getFullPathName(), out }, "not a WAV, AIFF or FLAC file" },
        { { wide.getFullPathName(), out }, "only mono and stereo" },
        { { in, path ("result.mp3") }, "use a .wav, .aif, .aiff or .flac name" },
        { { "--preset", "NO SUCH PRESET", in, out }, "unknown preset \"NO SUCH PRESET\"" },
        { { "--set", "driveID=3", in, out }, "unknown parameter \"driveID\"" },
        { { "--set", "mainID=loud", in, out }, "value for mainID is not a number: \"loud\"" },
        { { "--set", "mainID=", in, out }, "value for mainID is not a number" },
        { { in, in }, "OUTPUT is the same file as INPUT" },
        { { "--bits", "32", in, path ("result.flac") }, "cannot be written with 32 bits" },
        { { "--block", "0", in, out }, "--block needs a whole number" },
        { { "--wobble", in, out }, "unknown option --wobble" },
        { { in }, "expected INPUT and OUTPUT" },
        { { "--format", "flac", in, out }, "--format goes with --out-dir" },
        { { "--format", "mp3", "--out-dir", path ("sub"), in }, "--format needs wav, aiff or flac" },
        { { "--out-dir", path ("sub"), in, in }, "would both be written to" },
        { { "--out-dir", path ("sub") }, "expected at least one INPUT" },
        { { "--oversampling", "3", in, out }, "--oversampling needs 1, 2, 4, 8 or 16, not \"3\"" },
        { { "--oversampling", "32", in, out }, "--oversampling needs 1, 2, 4, 8 or 16" },
        { { "--oversampling", "4.5", in, out }, "--oversampling needs 1, 2, 4, 8 or 16" },
        { { "--oversampling", "x4", in, out }, "--oversampling needs 1, 2, 4, 8 or 16" },
        { { "--oversampling", in, out }, "--oversampling needs 1, 2, 4, 8 or 16" },
    };
    for (const auto& c : cases)
    {
        const auto result = runRenderer (c.arguments);
        // The tool's own failure (1, or 2 for a wrong command line), never a crash.
        EXPECT_TRUE (result.exitCode == 1 || result.exitCode == 2) << c.arguments.joinIntoString (" ") << ": " << result.exitCode;
        EXPECT_TRUE (result.output.contains (c.message)) << c.arguments.joinIntoString (" ") << "\n" << result.output;
        // Looking after each run, not once at the end, ties a stray file to the command line that
        // made it.
        EXPECT_FALSE (folder.getChildFile ("result.wav").exists());
        EXPECT_FALSE (folder.getChildFile ("result.mp3").exists());
        EXPECT_FALSE (folder.getChildFile ("result.flac").exists());
    }
    // One case named the input as its own output, so the input must still have its full length.
    EXPECT_EQ (readAudio (input).audio.getNumSamples(), 30000);
    // The three are the input, notes.wav and wide.wav. Folders are counted too, so a refused
    // --out-dir must not have created "sub".
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

// As the editor's menu lists them: the factory presets by name, then the user presets by path,
// the damaged one left out.
TEST_F (RenderTool, ListsTheFactoryPresetsInNameOrderThenTheUserPresets)
{
    const auto result = runRenderer ({ "--list-presets" });
    ASSERT_EQ (result.exitCode, 0);
    // The comparison includes the order. HOT TAPE is expected twice, once as a factory preset and
    // once as the user's file, and Broken not at all.
    EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()),
               juce::StringArray ({ "BOOST DETAILS", "CLEAN BOOST", "HOT AIR", "HOT TAPE", "MAGIC TOUCH", "MIX FINISHER",
                                    "PUNCHY DRUMS", "PUNCHY SNARE", "TAPE SMILE", "WARM MASTER", "HOT TAPE", "Mine" }));
}

// Each line either fails with its message and writes nothing, or writes its files, whose audio
// equals that of the line that names the same settings another way.
TEST_F (RenderTool, TakesNamesIdsUserPresetsAndBatches)
{
    const auto notAudio = folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("this is not audio");
    const auto other = folder.getChildFile ("other.aiff");
    writeAudio (other, testSignal (1, 5000), 48000.0, 16);
    const auto elsewhere = folder.getChildFile ("elsewhere.xml");
    // Both root tags become lower case while the parameter names stay as they are, so this preset
    // loads only if the root's case is ignored.
    elsewhere.replaceWithText (presetDocument ("mainID=\"70.0\"").replace ("ZEPHIN", "zephin"));
    const auto damaged = folder.getChildFile ("damaged.xml");
    damaged.replaceWithText ("<ZEPHIN><Parameter mainID=");

    // sameAs names a file that an earlier case has written, so the order of the table matters:
    // ids.wav and plain.wav must come before the cases that refer to them. A null sameAs skips the
    // comparison.
    struct Case { juce::StringArray arguments; int exitCode; const char* message; juce::StringArray written; const char* sameAs; };
    const auto in = input.getFullPathName();
    // The first case sets the three values by ID, 20, 30 and 70, and the next four reach the same
    // ones by other routes. Mine.xml, for instance, brings mainID = 70 and the command line adds
    // 20 and 30. In the batch with notes.wav the exit code is 1 although both other files are
    // written; the case after it writes into that same folder again.
    const Case cases[] {
        { { "--set", "clipDrive1ID=20", "--set", "bodyID=30", "--set", "mainID=70", in, path ("ids.wav") }, 0, "peak ", { "ids.wav" }, nullptr },
        { { "--set", "HEAT=20", "--set", "weight=30", "--set", "Ignite=70", in, path ("names.wav") }, 0, "peak ", { "names.wav" }, "ids.wav" },
        { { "--preset", "Mine", "--set", "heat=20", "--set", "Weight=30", in, path ("user.wav") }, 0, "peak ", { "user.wav" }, "ids.wav" },
        { { "--preset", presetFolder.getChildFile ("Mine.xml").getFullPathName(), "--set", "heat=20", "--set", "bodyid=30", in, path ("file.wav") },
          0, "peak ", { "file.wav" }, "ids.wav" },
        { { "--preset", elsewhere.getFullPathName(), "--set", "clipDrive1ID=20", "--set", "bodyID=30", in, path ("lenient.wav") },
          0, "peak ", { "lenient.wav" }, "ids.wav" },
        { { "--preset", "Nope", in, path ("result.wav") }, 1, "Lumbrel/ZEPHIN, and there is no preset file", {}, nullptr },
        { { "--preset", "Broken", in, path ("result.wav") }, 1, "unknown preset \"Broken\"", {}, nullptr },
        { { "--preset", damaged.getFullPathName(), in, path ("result.wav") }, 1, "damaged.xml is damaged or not a ZEPHIN preset", {}, nullptr },
        { { "--preset", damaged.getFullPathName(), "--out-dir", path ("none"), in }, 1, "is damaged or not a ZEPHIN preset", {}, nullptr },
        { { in, path ("plain.wav") }, 0, "peak ", { "plain.wav" }, nullptr },
        { { "--out-dir", path ("batch"), in, notAudio.getFullPathName(), other.getFullPathName() }, 1, "1 of 3 files failed",
          { "batch/in put.wav", "batch/other.aiff" }, nullptr },
        { { "--out-dir", path ("batch"), in }, 0, "in put.wav: peak", { "batch/in put.wav" }, "plain.wav" },
        { { "--format", "FLAC", "--jobs", "1", "--out-dir", path ("flac"), in, other.getFullPathName() }, 0, "other.flac: peak",
          { "flac/in put.flac", "flac/other.flac" }, nullptr },
        { { "--list-parameters" }, 0, "Heat    clipDrive1ID  0 .. 30      -       0", {}, nullptr },
    };
    for (const auto& c : cases)
    {
        const auto line = c.arguments.joinIntoString (" ");
        const auto result = runRenderer (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << line << "\n" << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << line << "\n" << result.output;
        for (const auto& name : c.written)
            EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << line << ": " << name;
        if (c.sameAs != nullptr)
        {
            // Equality to the sample is fair although the files are not floating point: equal
            // settings on the same input are rounded alike. Only stereo cases have a sameAs, so
            // two channels can be read, and each of them writes one file.
            const auto expected = readAudio (folder.getChildFile (c.sameAs)).audio;
            const auto actual = readAudio (folder.getChildFile (c.written[0])).audio;
            ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples()) << line;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < expected.getNumSamples(); ++i)
                    ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << line << ": " << ch << " " << i;
        }
        EXPECT_FALSE (folder.getChildFile ("result.wav").exists()) << line;
        // The folder "none" belongs to the batch with a damaged preset, which must be refused
        // before any output folder is made.
        EXPECT_FALSE (folder.getChildFile ("none").exists()) << line;
    }

    // The reports come in the order of the inputs, each in one piece.
    const auto batch = runRenderer ({ "--out-dir", path ("again"), notAudio.getFullPathName(), in, other.getFullPathName() });
    // Four lines are expected: one for each input and the count of failures. The unreadable file
    // comes first on purpose, so its error must not be moved behind the reports of the files that
    // worked.
    const auto lines = juce::StringArray::fromLines (batch.output.trim());
    ASSERT_EQ (lines.size(), 4) << batch.output;
    EXPECT_TRUE (lines[0].contains ("notes.wav: cannot read")) << batch.output;
    EXPECT_TRUE (lines[1].contains ("in put.wav -> ")) << batch.output;
    EXPECT_TRUE (lines[2].contains ("other.aiff -> ")) << batch.output;
}

// A DAW's instance has idled at its settings before playback starts, so its glides have come to
// rest; the renderer's output equals such an instance's from the first sample on. The user preset
// named "HOT TAPE" must not stand in for the factory preset.
TEST_F (RenderTool, StartsLikeAnInstanceThatHasIdledAtItsSettings)
{
    const auto mono = folder.getChildFile ("mono.wav");
    writeAudio (mono, testSignal (1, 20000), 48000.0, 24);

    struct Setting { const char* id; float value; };
    // The block size is given to the tool and to the processor below alike, so that both cut the
    // audio in the same way. A null preset leaves the parameters at their defaults.
    struct Case { juce::File in; const char* preset; std::vector<Setting> settings; int block; };
    const Case cases[] {
        { input, "HOT TAPE", { { "mainID", 80.0f }, { "punchID", 0.5f }, { "outputID", -3.0f } }, 512 },
        { mono, "BOOST DETAILS", { { "inputID", 6.0f }, { "air1ID", 9.0f } }, 100 },
        { input, nullptr, { { "mainID", 100.0f }, { "bypassID", 1.0f } }, 256 },
    };
    for (const auto& c : cases)
    {
        juce::StringArray arguments { "--bits", "32", "--block", juce::String (c.block) };
        if (c.preset != nullptr)
            arguments.addArray ({ "--preset", c.preset });
        for (const auto& s : c.settings)
            arguments.addArray ({ "--set", juce::String (s.id) + "=" + juce::String (s.value) });
        arguments.addArray ({ c.in.getFullPathName(), path ("settled.wav") });
        const auto result = runRenderer (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto rendered = readAudio (folder.getChildFile ("settled.wav")).audio;

        // The source is read back from the file rather than generated again, so the processor gets
        // the same 24-bit rounded samples as the tool.
        const auto source = readAudio (c.in);
        const auto channels = source.audio.getNumChannels();
        // Each case needs a new processor, or the filters and glides of the case before would
        // carry over.
        PluginProcessor processor;
        zephintest::setLayout (processor, channels);
        if (c.preset != nullptr)
        {
            ASSERT_TRUE (PresetLibrary (processor.treeState, processor.variableTree).applyFactoryPreset (c.preset));
        }
        // The single settings follow the preset and override it, as on the tool's command line.
        for (const auto& s : c.settings)
            zephintest::setPlain (processor, s.id, s.value);
        processor.prepareToPlay (source.rate, c.block);

        // Asked for only after prepareToPlay, once the processor knows its rate and its settings.
        const auto latency = processor.getLatencySamples();
        const auto length = source.audio.getNumSamples();
        // At 44100 Hz with blocks of 512 this is 512 * (86 + 1) = 44544 samples. Being whole
        // blocks, it lets the audio begin at a block's start, as it would for an instance that
        // starts playing.
        const auto idle = c.block * ((int) source.rate / c.block + 1); // whole blocks, over a second: far longer than any glide
        // The extra block makes up for the loop below, which runs whole blocks only and may leave
        // up to one block less a sample untouched at the end. Everything up to idle + length +
        // latency is thereby processed.
        juce::AudioBuffer<float> audio (channels, idle + length + latency + c.block);
        // A new buffer's contents are undefined, and both the idle stretch and the tail must be
        // silence.
        audio.clear();
        audio.copyFrom (0, idle, source.audio, 0, 0, length);
        if (channels > 1)
            audio.copyFrom (1, idle, source.audio, 1, 0, length);
        juce::MidiBuffer midi;
        for (int start = 0; start + c.block <= audio.getNumSamples(); start += c.block)
        {
            // This buffer points into the large one and copies nothing, so processBlock replaces
            // the input with the output in place.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, start, c.block);
            processor.processBlock (block, midi);
        }

        ASSERT_EQ (rendered.getNumSamples(), length);
        // Input sample 0 went in at idle and comes out latency samples later, so output sample i
        // is found at idle + latency + i. The tool has cut that latency already and is read from
        // 0.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (rendered.getSample (ch, i), audio.getSample (ch, idle + latency + i)) << c.in.getFileName() << " " << ch << " " << i;
    }
}
