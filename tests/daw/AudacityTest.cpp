// Debian 12's Audacity 3.2 runs the build tree's LV2 as its users run it: the programme is
// imported, ZEPHIN applied at the settings through Audacity's scripting pipe (mod-script-pipe),
// and the result exported as float. Audacity reads no latency from the port (it connects the
// port again to its own output values), so what it applies is zephin-render's output at the
// same settings, the plug-in's latency late, and otherwise the same samples.
#include "ChildProcesses.h"
#include "HostAudio.h"
#include "ProcessorHelpers.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
using zephintest::length;
using zephintest::sampleRate;
const auto& settings = zephintest::sessionSettings;

// Audacity's scripting pipe: a command per line, each answered by its output and the line
// "BatchCommand finished: OK" (or the reason it failed), then an empty line. The server makes
// the pipes at start-up and serves the first client until it closes them.
class ScriptPipe
{
public:
    ~ScriptPipe()
    {
        for (auto fd : { toAudacity, fromAudacity })
            if (fd >= 0)
                ::close (fd);
    }

    // Waits for Audacity to listen, for at most `seconds`.
    testing::AssertionResult connect (int seconds)
    {
        const auto uid = juce::String ((int) ::getuid());
        const auto to = "/tmp/audacity_script_pipe.to." + uid, from = "/tmp/audacity_script_pipe.from." + uid;
        // Opening the pipe to Audacity without blocking fails until its server reads it.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000;
        while ((toAudacity = ::open (to.toRawUTF8(), O_WRONLY | O_NONBLOCK)) < 0)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return testing::AssertionFailure() << "Audacity's scripting pipe " << to << " has no reader after " << seconds << " s";
            juce::Thread::sleep (100);
        }
        ::fcntl (toAudacity, F_SETFL, 0);
        fromAudacity = ::open (from.toRawUTF8(), O_RDONLY | O_NONBLOCK);
        if (fromAudacity < 0)
            return testing::AssertionFailure() << "cannot open " << from << ": " << std::strerror (errno);
        return testing::AssertionSuccess();
    }

    // The server starts before Audacity's project window, and answers whatever comes while there
    // is none with an empty line alone: waits for the project, for at most `seconds`.
    testing::AssertionResult waitForProject (int seconds)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000;
        for (juce::String output;; juce::Thread::sleep (250))
        {
            if (auto sent = exchange ("SelectNone:", 5, output); ! sent)
                return sent;
            if (output != "\n")
                return command ("SelectNone:", 5, output);
            if (juce::Time::getMillisecondCounter() > deadline)
                return testing::AssertionFailure() << "Audacity has no project after " << seconds << " s";
        }
    }

    // The command's output, or a failure with what Audacity said.
    testing::AssertionResult command (const juce::String& line, int seconds, juce::String& output)
    {
        if (auto sent = exchange (line, seconds, output); ! sent)
            return sent;
        if (! output.contains ("BatchCommand finished: OK"))
            return testing::AssertionFailure() << "\"" << line << "\" failed: " << output.quoted();
        return testing::AssertionSuccess();
    }

private:
    // Sends the line and reads one answer: up to the empty line after "BatchCommand finished: ",
    // or the empty line alone.
    testing::AssertionResult exchange (const juce::String& line, int seconds, juce::String& output)
    {
        const auto text = line + "\n";
        if (::write (toAudacity, text.toRawUTF8(), text.getNumBytesAsUTF8()) != (ssize_t) text.getNumBytesAsUTF8())
            return testing::AssertionFailure() << "cannot send \"" << line << "\": " << std::strerror (errno);
        output.clear();
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000;
        while (output != "\n" && ! (output.contains ("BatchCommand finished: ") && output.endsWith ("\n\n")))
        {
            pollfd waiting { fromAudacity, POLLIN, 0 };
            const auto left = (int) deadline - (int) juce::Time::getMillisecondCounter();
            char buffer[4096];
            const auto got = left > 0 && ::poll (&waiting, 1, left) > 0 ? ::read (fromAudacity, buffer, sizeof (buffer)) : -1;
            if (got <= 0)
                return testing::AssertionFailure() << "no answer to \"" << line << "\" within " << seconds << " s; so far: " << output.quoted();
            output += juce::String::fromUTF8 (buffer, (int) got);
        }
        return testing::AssertionSuccess();
    }

    int toAudacity = -1, fromAudacity = -1;
};

struct Audacity : ::testing::Test
{
    juce::TemporaryFile folderName;
    juce::File folder, home, temporary;
    juce::ChildProcess audacity;

    void SetUp() override
    {
        folder = folderName.getFile();
        home = folder.getChildFile ("home");
        temporary = folder.getChildFile ("projects");
        ASSERT_TRUE (home.getChildFile (".config/audacity").createDirectory());
        ASSERT_TRUE (temporary.createDirectory());
    }
    void TearDown() override
    {
        stop();
        folder.deleteRecursively();
    }

    juce::File registry() const { return home.getChildFile (".config/audacity/pluginregistry.cfg"); }

    // Audacity's settings: no welcome dialog, projects in the scratch folder, float WAV export
    // with no tags dialog, and its scripting module on or off. Audacity asks before loading a
    // module it has not seen at that path with that date.
    void configure (bool scripting)
    {
        const juce::File module ("/usr/lib/audacity/modules/mod-script-pipe.so");
        juce::String config;
        config << "PrefsVersion=1.1.1r1\n[Version]\nMajor=3\nMinor=2\nMicro=4\n"
               << "[GUI]\nShowSplashScreen=0\n"
               << "[Directories]\nTempDir=" << temporary.getFullPathName() << "\n"
               << "[SamplingRate]\nDefaultProjectSampleRate=" << (int) sampleRate << "\n"
               << "[AudioFiles]\nShowId3Dialog=0\n"
               << "[FileFormats/ExportFormat_SF1_Type]\nWAV_10000=6\n" // libsndfile's WAV, float
               << "[Module]\nmod-script-pipe=" << (scripting ? 1 : 0) << "\n"
               << "[ModulePath]\nmod-script-pipe=" << module.getFullPathName() << "\n"
               << "[ModuleDateTime]\nmod-script-pipe=" << module.getLastModificationTime().formatted ("%Y-%m-%dT%H:%M:%S") << "\n";
        ASSERT_TRUE (home.getChildFile (".config/audacity/audacity.cfg").replaceWithText (config));
    }

    // Started in the scratch folder: Debian's Audacity adds the relative folder "lv2" to the LV2
    // path, and lilv crashes loading the build tree's own "lv2" folder as bundles.
    void start()
    {
        const juce::StringArray command { "env",
                                          "--chdir=" + folder.getFullPathName(),
                                          "HOME=" + home.getFullPathName(),
                                          "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                          "XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName(),
                                          "LV2_PATH=" + juce::File (ZEPHIN_LV2_BUNDLE).getParentDirectory().getFullPathName(),
                                          "audacity" };
        ASSERT_TRUE (audacity.start (command, 0)) << "cannot start audacity";
    }

    void stop()
    {
        if (audacity.isRunning())
            audacity.kill();
        audacity.waitForProcessToFinish (10000);
        // Left behind, the stopped session's project would have the next start offer to recover it.
        temporary.deleteRecursively();
        temporary.createDirectory();
    }

    // Audacity registers new plug-ins as it starts, each checked by a second Audacity process of
    // its own. That process loads the modules too, and its scripting server makes the pipes
    // again under the first one's feet, whose server then waits on pipes no one can open: the
    // plug-ins are registered in a start without the module, and the next start scans nothing.
    void registerPlugins()
    {
        configure (false);
        start();
        const auto deadline = juce::Time::getMillisecondCounter() + 90000;
        while (! registry().loadFileAsString().contains ("Path=" ZEPHIN_LV2_URI "\n") && juce::Time::getMillisecondCounter() < deadline
               && audacity.isRunning())
            juce::Thread::sleep (250);
        // The registry is written whole once the check is done: a moment lets the write end.
        juce::Thread::sleep (1000);
        // Registered, ZEPHIN is there enabled and valid; any other outcome shows in the file.
        const auto text = registry().loadFileAsString();
        const auto entry = text.fromFirstOccurrenceOf ("Path=" ZEPHIN_LV2_URI "\n", false, false).upToFirstOccurrenceOf ("[", false, false);
        EXPECT_TRUE (entry.contains ("Enabled=1") && entry.contains ("Valid=1")) << "Audacity's registry:\n" << text;
        stop();
    }
};

// Audacity keeps an effect's settings in pluginsettings.cfg, an LV2's by the ports' names, and
// applies a scripted effect at the settings kept: in 3.2 it ignores the values a script gives
// an LV2 ("ZEPHIN: Ignite=60" runs it at its kept settings). Every input control port has its
// value, the processor's parameters at the settings or their defaults and the host's two, or
// Audacity takes none of them.
juce::String keptSettings (PluginProcessor& processor, bool atTheSettings)
{
    juce::StringArray values;
    for (auto* parameter : processor.getParameters())
    {
        const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&> (*parameter);
        auto plain = ranged.convertFrom0to1 (ranged.getDefaultValue());
        for (const auto& setting : settings)
            if (atTheSettings && ranged.getParameterID() == setting.id)
                plain = setting.plain;
        values.add (ranged.getName (64) + "=\"" + juce::String (plain, 7) + "\"");
    }
    values.addArray ({ "Enabled=\"1\"", "Free-wheeling=\"0\"" });
    return values.joinIntoString (" ");
}

void keepSettings (const juce::File& home, PluginProcessor& processor)
{
    // Audacity's key for the effect's settings, in base64 with its "=" escaped.
    const juce::String effect ("Effect_LV2_Quorrel_ZEPHIN");
    const auto key = "[pluginsettings/base64\\:" + juce::Base64::toBase64 (effect.toRawUTF8(), effect.getNumBytesAsUTF8()).replace ("=", "\\=") + "/private/";
    juce::String text = "pluginsettingsversion=1.0\n[pluginsettings]\n";
    text << key << "FactoryDefaults]\nParameters=" << keptSettings (processor, false) << "\nInitialized=1\n"
         << key << "CurrentSettings]\nParameters=" << keptSettings (processor, true) << "\n";
    ASSERT_TRUE (home.getChildFile (".config/audacity/pluginsettings.cfg").replaceWithText (text));
}
} // namespace

TEST_F (Audacity, AppliesTheRenderersSamplesLateByTheLatency)
{
    PluginProcessor processor;
    zephintest::setLayout (processor, 2);
    processor.prepareToPlay (sampleRate, 1024);
    const auto latency = processor.getLatencySamples();
    ASSERT_GT (latency, 0);

    const auto input = zephintest::programme();
    const auto inputFile = folder.getChildFile ("input.wav");
    zephintest::writeWav (inputFile, input, sampleRate);

    registerPlugins();
    keepSettings (home, processor);
    configure (true);
    start();
    ScriptPipe pipe;
    ASSERT_TRUE (pipe.connect (60));
    ASSERT_TRUE (pipe.waitForProject (60));

    const auto applied = folder.getChildFile ("applied.wav");
    juce::String output;
    for (const auto& [command, seconds] : { std::pair { "Import2: Filename=\"" + inputFile.getFullPathName() + "\"", 30 },
                                            std::pair { juce::String ("SelectAll:"), 10 },
                                            std::pair { juce::String ("ZEPHIN:"), 60 },
                                            std::pair { "Export2: Filename=\"" + applied.getFullPathName() + "\" NumChannels=2", 60 } })
        ASSERT_TRUE (pipe.command (command, seconds, output));

    juce::StringArray render { ZEPHIN_RENDER };
    for (const auto& setting : settings)
        render.addArray ({ "--set", juce::String (setting.id) + "=" + juce::String (setting.plain) });
    const auto rendered = folder.getChildFile ("rendered.wav");
    render.addArray ({ inputFile.getFullPathName(), rendered.getFullPathName() });
    const auto run = zephintest::runProgram (render, 60);
    ASSERT_EQ (run.exitCode, 0) << render.joinIntoString (" ") << "\n" << run.output;

    double appliedRate = 0.0;
    const auto fromAudacity = zephintest::readWav (applied, &appliedRate);
    const auto fromRenderer = zephintest::readWav (rendered);
    ASSERT_EQ (appliedRate, sampleRate);
    ASSERT_EQ (fromAudacity.getNumChannels(), 2);
    ASSERT_EQ (fromAudacity.getNumSamples(), length);
    ASSERT_EQ (fromRenderer.getNumSamples(), length);
    EXPECT_LT (zephintest::residualDb (fromAudacity, fromRenderer, latency, 0, length - latency), -120.0)
        << "Audacity's result is not the renderer's output " << latency << " samples late";
}
