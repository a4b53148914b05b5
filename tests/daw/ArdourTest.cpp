// Debian 12's Ardour 7, headless, runs ZEPHIN from the build tree in each format: a session is
// built and saved through Ardour's Lua interpreter, reloaded, and bounced with Ardour's
// command-line exporter. The bounces are held to zephin-render's output at the same settings and,
// with the host's bypass switched on, to the input; with the offline oversampling chosen in the
// saved session, to the renderer's output at that factor.
#include "Alignment.h"
#include "ChildProcesses.h"
#include "HostAudio.h"
#include "ProcessorHelpers.h"
#include "StateSettings.h"
#include "plugin/OfflineRender.h"
#include "plugin/OversamplingChoice.h"
#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <iostream>
#include <map>

namespace
{
using zephintest::leadIn;
using zephintest::length;
using zephintest::sampleRate;
using zephintest::Setting;
const auto& settings = zephintest::sessionSettings;

struct Format
{
    const char* type; // as Ardour's Lua names the plug-in standard
    const char* bundle;
    bool isVst3;
};
const Format formats[] { { "VST3", ZEPHIN_VST3_BUNDLE, true }, { "LV2", ZEPHIN_LV2_BUNDLE, false } };

void PrintTo (const Format& format, std::ostream* os) { *os << format.type; }

// Ardour names a control after its parameter; a VST3 control runs from 0 to 1, an LV2 control in
// the parameter's own units.
juce::String controlName (PluginProcessor& processor, const char* id) { return processor.treeState.getParameter (id)->getName (64); }

float controlValue (const Format& format, PluginProcessor& processor, const Setting& setting)
{
    return format.isVst3 ? processor.treeState.getParameter (setting.id)->convertTo0to1 (setting.plain) : setting.plain;
}

// The lag at which `actual` follows `expected` most closely, judged over a stretch of programme.
int bestLag (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    constexpr int reach = 2048;
    int best = 0;
    double bestResidual = 0.0;
    for (int lag = -reach; lag <= reach; ++lag)
        if (const auto r = zephintest::residualDb (actual, expected, lag, leadIn + reach, leadIn + reach + 12000); lag == -reach || r < bestResidual)
            std::tie (best, bestResidual) = std::tie (lag, r);
    return best;
}

void expectSameAudio (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, const char* what,
                      double limitDb = -90.0)
{
    ASSERT_EQ (actual.getNumChannels(), 2) << what;
    ASSERT_EQ (actual.getNumSamples(), length) << what;
    const auto lag = bestLag (actual, expected);
    EXPECT_EQ (lag, 0) << what << " is offset by " << lag << " samples";
    EXPECT_LT (zephintest::residualDb (actual, expected, 0, 0, length), limitDb)
        << what << " differs; at its offset of " << lag << " samples by " << zephintest::residualDb (actual, expected, lag, 2048, length - 2048) << " dB";
}

// Ardour keeps a VST3's state in a preset file's layout: "VST3", a version, the class id as 32
// characters and the offset of a chunk list; the chunks; then the list, "List" and a count, and
// for each chunk its id, offset and size. The component's own state is the chunk "Comp".
juce::MemoryBlock withSettingsInVst3Chunks (const juce::MemoryBlock& stored, const juce::NamedValueSet& changes)
{
    constexpr size_t headerSize = 4 + 4 + 32 + 8;
    juce::MemoryInputStream input (stored, false);
    if (stored.getSize() < headerSize || stored.toString().substring (0, 4) != "VST3")
        return {};
    input.setPosition (headerSize - 8);
    const auto listOffset = input.readInt64();
    input.setPosition (listOffset);
    char listId[4] {};
    input.read (listId, 4);
    const auto count = input.readInt();
    if (juce::String (listId, 4) != "List" || count < 1 || count > 16)
        return {};

    struct Chunk
    {
        juce::String id;
        juce::MemoryBlock data;
    };
    std::vector<Chunk> chunks;
    for (int i = 0; i < count; ++i)
    {
        char id[4] {};
        input.read (id, 4);
        const auto offset = input.readInt64(), size = input.readInt64();
        if (offset < 0 || size < 0 || (size_t) (offset + size) > stored.getSize())
            return {};
        juce::MemoryBlock data (static_cast<const char*> (stored.getData()) + offset, (size_t) size);
        chunks.push_back ({ juce::String (id, 4), juce::String (id, 4) == "Comp" ? zephintest::withSettings (data, changes) : data });
    }

    juce::MemoryOutputStream changed;
    changed.write (stored.getData(), headerSize - 8);
    const auto listOffsetAt = changed.getPosition();
    changed.writeInt64 (0);
    std::vector<juce::int64> offsets;
    for (const auto& chunk : chunks)
    {
        offsets.push_back (changed.getPosition());
        changed << chunk.data;
    }
    const auto listAt = changed.getPosition();
    changed.write ("List", 4);
    changed.writeInt ((int) chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        changed.write (chunks[i].id.toRawUTF8(), 4);
        changed.writeInt64 (offsets[i]);
        changed.writeInt64 ((juce::int64) chunks[i].data.getSize());
    }
    changed.setPosition (listOffsetAt);
    changed.writeInt64 (listAt);
    return changed.getMemoryBlock();
}

juce::MemoryBlock fromBase64 (const juce::String& text)
{
    juce::MemoryOutputStream decoded;
    return juce::Base64::convertFromBase64 (decoded, text.removeCharacters (" \t\r\n")) ? decoded.getMemoryBlock() : juce::MemoryBlock {};
}

// Replaces the one base64 text between `opening` and `closing` in a file by what `change` makes
// of its bytes.
testing::AssertionResult changeBase64Between (const juce::File& file, const juce::String& opening, const juce::String& closing,
                                             const std::function<juce::MemoryBlock (const juce::MemoryBlock&)>& change)
{
    const auto text = file.loadFileAsString();
    const auto start = text.indexOf (opening);
    if (start < 0 || text.indexOf (start + 1, opening) >= 0)
        return testing::AssertionFailure() << "not one \"" << opening << "\" in " << file.getFullPathName();
    const auto from = start + opening.length();
    const auto to = text.indexOf (from, closing);
    const auto changed = to < 0 ? juce::MemoryBlock {} : change (fromBase64 (text.substring (from, to)));
    if (changed.isEmpty())
        return testing::AssertionFailure() << "no state after \"" << opening << "\" in " << file.getFullPathName();
    if (! file.replaceWithText (text.substring (0, from) + juce::Base64::toBase64 (changed.getData(), changed.getSize()) + text.substring (to)))
        return testing::AssertionFailure() << "could not write " << file.getFullPathName();
    return testing::AssertionSuccess();
}

// Changes settings of the ZEPHIN instance in a saved snapshot of a session, where Ardour keeps
// its state: a VST3's in the snapshot itself, an LV2's in a state folder the snapshot names.
testing::AssertionResult changeSettingsInSession (const juce::File& session, const juce::String& snapshot, const Format& format,
                                                 const juce::NamedValueSet& changes)
{
    const auto snapshotFile = session.getChildFile (snapshot + ".ardour");
    if (format.isVst3)
        return changeBase64Between (snapshotFile, "<chunk>", "</chunk>",
                                    [&] (const juce::MemoryBlock& stored) { return withSettingsInVst3Chunks (stored, changes); });

    const auto xml = juce::XmlDocument::parse (snapshotFile);
    const juce::XmlElement* lv2 = nullptr;
    juce::String processorId;
    if (const auto* routes = xml != nullptr ? xml->getChildByName ("Routes") : nullptr)
        for (auto* route : routes->getChildIterator())
            for (auto* processor : route->getChildWithTagNameIterator ("Processor"))
                if (processor->getStringAttribute ("type") == "lv2")
                    std::tie (lv2, processorId) = std::make_tuple (processor->getChildByName ("lv2"), processor->getStringAttribute ("id"));
    if (lv2 == nullptr)
        return testing::AssertionFailure() << "no LV2 processor in " << snapshotFile.getFullPathName();
    const auto state = session.getChildFile ("plugins").getChildFile (processorId).getChildFile (lv2->getStringAttribute ("state-dir")).getChildFile ("state.ttl");
    return changeBase64Between (state, "#state> \"\"\"", "\"\"\"^^xsd:base64Binary",
                                [&] (const juce::MemoryBlock& stored) { return zephintest::withSettings (stored, changes); });
}

struct Ardour : ::testing::TestWithParam<Format>
{
    juce::TemporaryFile folderName;
    juce::File folder, home;

    void SetUp() override
    {
        folder = folderName.getFile();
        home = folder.getChildFile ("home");
        ASSERT_TRUE (home.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Runs a program with Ardour's configuration and caches in the scratch home and only the
    // build tree's LV2 bundle in sight, stopping it after the given time.
    zephintest::ProgramRun execute (const juce::StringArray& command, int seconds)
    {
        juce::StringArray full { "env",
                                 "HOME=" + home.getFullPathName(),
                                 "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                 "XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName(),
                                 "XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName(),
                                 "LV2_PATH=" + juce::File (ZEPHIN_LV2_BUNDLE).getParentDirectory().getFullPathName(),
                                 "LD_LIBRARY_PATH=/usr/lib/ardour7" };
        full.addArray (command);
        return zephintest::runProgram (full, seconds);
    }

    // Its output, or a failure.
    juce::String run (const juce::StringArray& command)
    {
        const auto result = execute (command, 60);
        EXPECT_EQ (result.exitCode, 0) << command.joinIntoString (" ") << "\n" << result.output;
        return result.output;
    }

    juce::String runSessionStep (const juce::StringArray& arguments)
    {
        juce::StringArray command { "ardour7-lua", juce::File (ZEPHIN_DAW_SCRIPTS).getChildFile ("session.lua").getFullPathName() };
        command.addArray (arguments);
        return run (command);
    }

    // Ardour 7.3's exporter fails now and then of its own, whatever the session and with or
    // without ZEPHIN on it: it deadlocks as it starts (its butler waiting for the process lock),
    // or it aborts on a heap that glibc finds corrupted as the export graph is torn down. A run
    // stopped by the time limit, or ended by SIGABRT with one of glibc's heap reports, is retried
    // and says so; any other failure (another crash, ours or Ardour's) fails the test at once.
    // A retry starts from the session as it was before the first attempt (a stopped export
    // leaves its own traces in the session's folder, after which the next one once bounced
    // nothing), and each attempt writes a file of its own, so that nothing a stopped attempt left
    // behind can pass for the bounce.
    static bool exporterFailedOfItsOwn (const zephintest::ProgramRun& run)
    {
        if (run.outOfTime())
            return true;
        const char* heapReports[] { "free(): ", "double free or corruption", "corrupted size vs. prev_size", "munmap_chunk(): ", "malloc(): " };
        return run.endedBySignal (SIGABRT)
               && std::any_of (std::begin (heapReports), std::end (heapReports), [&] (const char* report) { return run.output.contains (report); });
    }

    juce::AudioBuffer<float> exportSession (const juce::String& snapshot)
    {
        constexpr int attempts = 3;
        constexpr int secondsEach = 20;
        const auto session = folder.getChildFile ("session");
        const auto sessionBefore = folder.getChildFile ("session-before-export");
        sessionBefore.deleteRecursively();
        EXPECT_TRUE (session.copyDirectoryTo (sessionBefore));

        for (int attempt = 1;; ++attempt)
        {
            const auto bounce = folder.getChildFile (snapshot + "-" + juce::String (attempt) + ".wav");
            const juce::StringArray command { "ardour7-export", "-b", "float", "-o", bounce.getFullPathName(),
                                              session.getFullPathName(), snapshot };
            const auto result = execute (command, secondsEach);
            if (! exporterFailedOfItsOwn (result) || attempt == attempts)
            {
                EXPECT_EQ (result.exitCode, 0) << command.joinIntoString (" ") << "\n" << result.output;
                auto audio = zephintest::readWav (bounce);
                EXPECT_GT (audio.getNumSamples(), 0) << "an empty bounce from " << command.joinIntoString (" ") << "\n" << result.output;
                return audio;
            }
            // A run that passes only after a retry says so, in the test's XML report and in a line
            // starting "RETRIED: ": ctest shows no passing test's output, but keeps it in
            // Testing/Temporary/LastTest.log, out of which the CI log takes such lines.
            const auto reason = "ardour7-export "
                                + (result.outOfTime() ? "hung and was stopped after " + juce::String (secondsEach) + " s"
                                                      : juce::String ("aborted on a corrupted heap"))
                                + " exporting \"" + snapshot + "\" on attempt " + juce::String (attempt) + " of " + juce::String (attempts);
            RecordProperty ("retried_" + snapshot.toStdString() + "_" + std::to_string (attempt), reason.toStdString());
            std::cout << "RETRIED: " << reason << "; trying again from the session as it was. Its output:\n"
                      << result.output << std::endl;
            session.deleteRecursively();
            EXPECT_TRUE (sessionBefore.copyDirectoryTo (session));
        }
    }
};

// Lines "<key> <value>" of a program's output, for one key.
juce::StringArray valuesOf (const juce::String& output, const juce::String& key)
{
    juce::StringArray values;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith (key + " "))
            values.add (line.fromFirstOccurrenceOf (" ", false, false));
    return values;
}

// The plain values of the settings as the reloaded session's own controls show them.
std::map<juce::String, float> settingsFromControls (const Format& format, PluginProcessor& processor, const juce::String& output)
{
    std::map<juce::String, float> controls, values;
    for (const auto& control : valuesOf (output, "control"))
        controls[control.upToLastOccurrenceOf ("=", false, false)] = control.fromLastOccurrenceOf ("=", false, false).getFloatValue();
    for (const auto& setting : settings)
        if (auto* parameter = processor.treeState.getParameter (setting.id); controls.count (parameter->getName (64)) == 1)
        {
            const auto shown = controls[parameter->getName (64)];
            values[setting.id] = format.isVst3 ? parameter->convertFrom0to1 (shown) : shown;
        }
    return values;
}
} // namespace

TEST_P (Ardour, RestoresRendersAndBypassesLikeTheRenderer)
{
    const auto& format = GetParam();
    const juce::File bundle (format.bundle);

    // Headless Ardour knows VST3 plug-ins only from its scan cache, which its own scanner fills.
    if (format.isVst3)
    {
        const auto link = home.getChildFile (".vst3").getChildFile (bundle.getFileName());
        ASSERT_TRUE (link.getParentDirectory().createDirectory());
        ASSERT_TRUE (bundle.createSymbolicLink (link, true));
        run ({ "/usr/lib/ardour7/ardour-vst3-scanner", link.getFullPathName() });
    }

    PluginProcessor processor;
    zephintest::setLayout (processor, 2);
    processor.prepareToPlay (sampleRate, 1024);

    // 1. A session with ZEPHIN on a stereo track at these settings, saved; its region's files
    // then get the programme.
    const auto session = folder.getChildFile ("session");
    juce::StringArray arguments { "make", session.getFullPathName(), "session", format.type, "ZEPHIN", juce::String (length) };
    for (const auto& setting : settings)
        arguments.add (controlName (processor, setting.id) + "=" + juce::String (controlValue (format, processor, setting), 7));
    const auto sources = valuesOf (runSessionStep (arguments), "source");
    ASSERT_EQ (sources.size(), 2) << "the region's files";
    auto input = zephintest::programme();
    for (int channel = 0; channel < 2; ++channel)
        ASSERT_TRUE (zephintest::writeWav (juce::File (sources[channel]), juce::AudioBuffer<float> (input.getArrayOfWritePointers() + channel, 1, length), sampleRate));

    // 2. Reloaded, Ardour's own controls show the settings; 4. Ardour sees its latency.
    const auto reloaded = runSessionStep ({ "reload", session.getFullPathName(), "session", "bypassed" });
    const auto restored = settingsFromControls (format, processor, reloaded);
    for (const auto& setting : settings)
    {
        ASSERT_EQ (restored.count (setting.id), 1u) << setting.id << " not found after\n" << reloaded;
        EXPECT_NEAR (restored.at (setting.id), setting.plain, 1e-4f) << setting.id;
    }
    const auto latency = valuesOf (reloaded, "latency");
    ASSERT_EQ (latency.size(), 1) << reloaded;
    EXPECT_GT (processor.getLatencySamples(), 0);
    EXPECT_EQ (latency[0].getIntValue(), processor.getLatencySamples());

    // 3. Its bounce, after Ardour's latency compensation, is the renderer's output.
    const auto inputFile = folder.getChildFile ("input.wav");
    ASSERT_TRUE (zephintest::writeWav (inputFile, input, sampleRate));
    const auto rendered = folder.getChildFile ("rendered.wav");
    juce::StringArray render { ZEPHIN_RENDER };
    for (const auto& setting : settings)
        render.addArray ({ "--set", juce::String (setting.id) + "=" + juce::String (setting.plain) });
    render.addArray ({ inputFile.getFullPathName(), rendered.getFullPathName() });
    run (render);
    expectSameAudio (exportSession ("session"), zephintest::readWav (rendered), "the bounce");

    // 5. With the host's bypass on, the plug-in keeps running and passes the input, aligned.
    expectSameAudio (exportSession ("bypassed"), input, "the bypassed bounce");

    // 6. An automation lane takes Ignite from 20 to 80 across the programme: the export is the
    // processor's render of the same ramp, its value set before each block.
    const Setting from { mainID, 20.0f }, to { mainID, 80.0f };
    runSessionStep ({ "automate", session.getFullPathName(), "session", controlName (processor, mainID),
                      juce::String (controlValue (format, processor, from), 7), juce::String (controlValue (format, processor, to), 7),
                      juce::String (leadIn), juce::String (length), "automated" });
    // How each format hears the lane: Ardour steps an LV2 control within its cycles (the render
    // steps it every 32 samples); it hands a VST3 its lane's points for each 1024-sample cycle,
    // of which JUCE's wrapper applies the last, the value at the cycle's end, from its start. The
    // engine's glide smooths the steps, to within -60 dB of the render; a lane that did not play
    // would leave Ignite at 60, more than 30 dB away.
    const int rampBlock = format.isVst3 ? 1024 : 32;
    const int valueAhead = format.isVst3 ? rampBlock : 0;
    const auto renderRamp = [&] (float start, float end)
    {
        auto audio = input;
        for (const auto& setting : settings)
            zephintest::setPlain (processor, setting.id, setting.plain);
        zephintest::setPlain (processor, mainID, start);
        EXPECT_TRUE (offline::idle (processor, 2, rampBlock, (juce::int64) sampleRate * 10, [&] { return ! processor.isGliding(); }));
        offline::runInPlace (processor, audio, rampBlock, processor.getLatencySamples(), [&] (juce::int64 position)
        {
            const auto along = juce::jlimit (0.0, 1.0, (double) (position + valueAhead - leadIn) / (double) (length - leadIn));
            zephintest::setPlain (processor, mainID, (float) (start + along * (end - start)));
        });
        return audio;
    };
    const auto automated = exportSession ("automated");
    expectSameAudio (automated, renderRamp (from.plain, to.plain), "the automated bounce", -60.0);
    EXPECT_GT (zephintest::residualDb (automated, renderRamp (60.0f, 60.0f), 0, 0, length), -30.0) << "the lane did not play";

    // 7. With the offline choice at 8x, Ardour's export (a free-wheeling run: VST3's offline
    // process mode, LV2's free-wheeling port) renders at 8x, as the renderer does at 8x, and lines
    // up with what plays live at 4x: to the sample, at the same level. (The two chains' own
    // delays differ by a fraction of a sample, 0.45 at 48 kHz, which the padding cannot take up,
    // so they do not null.)
    ASSERT_TRUE (changeSettingsInSession (session, "session", format, { { OversamplingChoice::offlineProperty, 8 } }));
    const auto renderedAt8 = folder.getChildFile ("rendered-8x.wav");
    render.set (render.size() - 1, renderedAt8.getFullPathName());
    render.insert (1, "--oversampling");
    render.insert (2, "8");
    run (render);
    const auto offline = exportSession ("session");
    expectSameAudio (offline, zephintest::readWav (renderedAt8), "the bounce at the offline 8x");
    const auto live = zephintest::readWav (rendered);
    EXPECT_EQ (bestLag (offline, live), 0) << "the bounce at the offline 8x does not line up with the live sound";
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_LT (std::abs (zephintest::delayBetween (live, offline, channel, leadIn, length - 8)), 0.5) << "channel " << channel;
    const auto levelDb = [&] (const juce::AudioBuffer<float>& audio)
    { return juce::Decibels::gainToDecibels (audio.getRMSLevel (0, leadIn, length - leadIn) + audio.getRMSLevel (1, leadIn, length - leadIn)); };
    EXPECT_NEAR (levelDb (offline), levelDb (live), 0.1);
    EXPECT_GT (zephintest::residualDb (offline, live, 0, 0, length), -90.0) << "the bounce at the offline 8x is the live sound: it did not render at 8x";
}

INSTANTIATE_TEST_SUITE_P (Formats, Ardour, ::testing::ValuesIn (formats), [] (const auto& test) { return std::string (test.param.type); });
