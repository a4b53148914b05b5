// Debian 12's Audacity 3.2 runs the build tree's LV2 as its users run it: the programme is
// imported, ZEPHIN applied at the settings through Audacity's scripting pipe (mod-script-pipe),
// and the result exported as float. Audacity reads no latency from the port (it connects the
// port again to its own output values), so what it applies is zephin-render's output at the
// same settings, the plug-in's latency late, and otherwise the same samples. Its effect dialog
// embeds ZEPHIN's editor once suil can find the wrapper that puts an X11 UI in GTK 3, which the
// packaged Audacity hides from it (docs/platform-notes.md), and applies what is set there.
#include "ChildProcesses.h"
#include "Desktop.h"
#include "HostAudio.h"
#include "ProcessorHelpers.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <set>
#include <unistd.h>

namespace
{
using zephintest::length;
using zephintest::sampleRate;
const auto& settings = zephintest::sessionSettings;

// Audacity's scripting pipe: a command per line, each answered by its output and the line
// "BatchCommand finished: OK" (or the reason it failed), then an empty line. The server makes
// the pipes, one pair for each user, and serves one client until it closes them, then makes
// them anew for the next: every Audacity with the module does, so only one may run at a time.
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

// The display as the test sees Audacity's windows on it. Without a window manager, keys go to
// the window under the pointer unless a window takes the keyboard.
class Windows
{
public:
    Windows() : display (XOpenDisplay (nullptr)) { ignoreXErrors(); }
    ~Windows()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    // The top-level window of that name, or 0.
    Window topLevel (const juce::String& name)
    {
        for (auto window : children (DefaultRootWindow (display)))
            if (nameOf (window) == name)
                return window;
        return 0;
    }

    // A window inside `window` of that size, or 0.
    Window descendantOfSize (Window window, int width, int height)
    {
        for (auto child : children (window))
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, child, &attributes) != 0 && attributes.width == width && attributes.height == height)
                return child;
            if (const auto found = descendantOfSize (child, width, height); found != 0)
                return found;
        }
        return 0;
    }

    // How many colours a grid of 32 by 32 points of the window shows.
    size_t coloursIn (Window window)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) == 0)
            return 0;
        XImage* image = XGetImage (display, window, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        std::set<unsigned long> colours;
        for (int row = 0; row < 32; ++row)
            for (int column = 0; column < 32; ++column)
                colours.insert (XGetPixel (image, column * attributes.width / 32, row * attributes.height / 32));
        XDestroyImage (image);
        return colours.size();
    }

    // Presses the keys with the pointer at a point of the window, there with the keyboard: a
    // click in the editor gives it the keyboard, which no window manager then takes back.
    void press (Window window, int x, int y, std::initializer_list<KeySym> keys)
    {
        pointAt (window, x, y);
        XSetInputFocus (display, PointerRoot, RevertToPointerRoot, CurrentTime);
        for (auto key : keys)
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, key), True, CurrentTime);
        for (auto key = std::rbegin (keys); key != std::rend (keys); ++key)
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, *key), False, CurrentTime);
        XFlush (display);
    }

    // Drags with the first button from a point of the window, `up` pixels up, in steps as a hand
    // would.
    void drag (Window window, int x, int y, int up)
    {
        pointAt (window, x, y);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XFlush (display);
        for (int moved = 5; moved <= up; moved += 5)
        {
            juce::Thread::sleep (20);
            pointAt (window, x, y - moved);
        }
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
    }

    int widthOf (Window window)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 ? attributes.width : 0;
    }

private:
    void pointAt (Window window, int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent (display, DefaultScreen (display), rootX, rootY, CurrentTime);
        XFlush (display);
    }

    std::vector<Window> children (Window window)
    {
        Window root = 0, parent = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<Window> found;
        if (XQueryTree (display, window, &root, &parent, &list, &count) != 0)
            found.assign (list, list + count);
        if (list != nullptr)
            XFree (list);
        return found;
    }

    juce::String nameOf (Window window)
    {
        char* name = nullptr;
        if (XFetchName (display, window, &name) == 0 || name == nullptr)
            return {};
        const juce::String text = juce::String::fromUTF8 (name);
        XFree (name);
        return text;
    }

    Display* display;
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

// Audacity's group for the effect's settings, its name in base64 with the "=" escaped.
juce::String settingsGroup (const char* which)
{
    const juce::String effect ("Effect_LV2_Quorrel_ZEPHIN");
    return "[pluginsettings/base64\\:" + juce::Base64::toBase64 (effect.toRawUTF8(), effect.getNumBytesAsUTF8()).replace ("=", "\\=")
           + "/private/" + which + "]";
}

void keepSettings (const juce::File& home, PluginProcessor& processor)
{
    juce::String text = "pluginsettingsversion=1.0\n[pluginsettings]\n";
    text << settingsGroup ("FactoryDefaults") << "\nParameters=" << keptSettings (processor, false) << "\nInitialized=1\n"
         << settingsGroup ("CurrentSettings") << "\nParameters=" << keptSettings (processor, true) << "\n";
    ASSERT_TRUE (home.getChildFile (".config/audacity/pluginsettings.cfg").replaceWithText (text));
}

// The processor's parameters' plain values as Audacity keeps them now, by parameter id.
std::map<juce::String, float> settingsKept (const juce::File& home, PluginProcessor& processor)
{
    const auto text = home.getChildFile (".config/audacity/pluginsettings.cfg").loadFileAsString();
    const auto line = text.fromFirstOccurrenceOf (settingsGroup ("CurrentSettings") + "\nParameters=", false, false).upToFirstOccurrenceOf ("\n", false, false);
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
    {
        const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&> (*parameter);
        const auto entry = ranged.getName (64) + "=\"";
        if (line.startsWith (entry) || line.contains (" " + entry))
            values[ranged.getParameterID()] = line.fromFirstOccurrenceOf (entry, false, false).upToFirstOccurrenceOf ("\"", false, false).getFloatValue();
    }
    return values;
}

struct Audacity : ::testing::Test
{
    juce::TemporaryFile folderName;
    juce::File folder, home, temporary, input;
    // The scripting pipes are the user's: this test in other build trees, run at the same time,
    // waits for its turn.
    juce::InterProcessLock turn { "zephin-audacity-scripting-" + juce::String ((int) ::getuid()) };
    juce::ChildProcess audacity;
    ScriptPipe pipe;
    PluginProcessor processor;

    // The processor, prepared as Audacity prepares the plug-in, names the parameters and the
    // latency; the programme is the file the project imports.
    void SetUp() override
    {
        ASSERT_TRUE (turn.enter (240000)) << "another run of this test kept Audacity's scripting pipes for 4 minutes";
        folder = folderName.getFile();
        home = folder.getChildFile ("home");
        temporary = folder.getChildFile ("projects");
        input = folder.getChildFile ("input.wav");
        ASSERT_TRUE (home.getChildFile (".config/audacity").createDirectory());
        ASSERT_TRUE (temporary.createDirectory());
        zephintest::setLayout (processor, 2);
        processor.prepareToPlay (sampleRate, 1024);
        ASSERT_GT (processor.getLatencySamples(), 0);
        ASSERT_TRUE (zephintest::writeWav (input, zephintest::programme(), sampleRate));
    }
    void TearDown() override
    {
        stop();
        folder.deleteRecursively();
        turn.exit();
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
               << "[ModuleDateTime]\nmod-script-pipe=" << module.getLastModificationTime().formatted ("%Y-%m-%dT%H:%M:%S") << "\n"
               << shortcut();
        ASSERT_TRUE (home.getChildFile (".config/audacity/audacity.cfg").replaceWithText (config));
    }

    // The effect's menu command, by its name in Audacity's settings, on a key of its own: keys
    // reach Audacity under Xvfb, its menus (GTK's own windows) are a matter of luck. The name
    // holds the URI, whose slashes make groups of the settings (an empty one vanishes).
    static juce::String shortcut()
    {
        const auto command = juce::String ("Effect_LV2_Quorrel_ZEPHIN_") + ZEPHIN_LV2_URI;
        return "[NewKeys/" + command.upToLastOccurrenceOf ("/", false, false).replace ("//", "/") + "]\n"
               + command.fromLastOccurrenceOf ("/", false, false) + "=Ctrl+Shift+F12\n";
    }

    // Started in the scratch folder: Debian's Audacity adds the relative folder "lv2" to the LV2
    // path, and lilv crashes loading the build tree's own "lv2" folder as bundles.
    void start (const juce::StringArray& environment = {})
    {
        juce::StringArray command { "env",
                                    "--chdir=" + folder.getFullPathName(),
                                    "HOME=" + home.getFullPathName(),
                                    "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                    "XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName(),
                                    "LV2_PATH=" + juce::File (ZEPHIN_LV2_BUNDLE).getParentDirectory().getFullPathName() };
        command.addArray (environment);
        command.add ("audacity");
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

    // What Audacity applied to the programme, exported, is zephin-render's output at these
    // settings, the plug-in's latency late.
    void expectTheRenderersOutput (const std::map<juce::String, float>& plainById)
    {
        const auto latency = processor.getLatencySamples();
        const auto applied = folder.getChildFile ("applied.wav");
        juce::String output;
        ASSERT_TRUE (pipe.command ("Export2: Filename=\"" + applied.getFullPathName() + "\" NumChannels=2", 60, output));

        juce::StringArray render { ZEPHIN_RENDER };
        for (const auto& [id, plain] : plainById)
            render.addArray ({ "--set", id + "=" + juce::String (plain) });
        const auto rendered = folder.getChildFile ("rendered.wav");
        render.addArray ({ input.getFullPathName(), rendered.getFullPathName() });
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

    // Audacity with ZEPHIN registered and kept at the settings, started with the environment
    // given, and its project holding the programme, all of it selected.
    void openProgramme (const juce::StringArray& environment = {})
    {
        registerPlugins();
        keepSettings (home, processor);
        configure (true);
        start (environment);
        ASSERT_TRUE (pipe.connect (60));
        ASSERT_TRUE (pipe.waitForProject (60));
        juce::String output;
        ASSERT_TRUE (pipe.command ("Import2: Filename=\"" + input.getFullPathName() + "\"", 30, output));
        ASSERT_TRUE (pipe.command ("SelectAll:", 10, output));
    }
};

} // namespace

TEST_F (Audacity, AppliesTheRenderersSamplesLateByTheLatency)
{
    ASSERT_NO_FATAL_FAILURE (openProgramme());
    juce::String output;
    ASSERT_TRUE (pipe.command ("ZEPHIN:", 60, output));
    std::map<juce::String, float> plainById;
    for (const auto& setting : settings)
        plainById[setting.id] = setting.plain;
    expectTheRenderersOutput (plainById);
}

TEST_F (Audacity, EmbedsTheEditorAndAppliesWhatItSets)
{
    Windows screen;
    ASSERT_TRUE (screen.isOpen());
    ASSERT_NO_FATAL_FAILURE (openProgramme ({ "LD_PRELOAD=" ZEPHIN_KEEP_SUIL_MODULE_DIR }));

    // The project window is named after the file; the effect's key there opens its dialog.
    Window project = 0;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (project = screen.topLevel (input.getFileNameWithoutExtension())) != 0; }, 10000))
        << "no project window";
    screen.press (project, screen.widthOf (project) / 2, 300, { XK_Control_L, XK_Shift_L, XK_F12 });
    Window dialog = 0;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (dialog = screen.topLevel ("ZEPHIN")) != 0; }, 20000)) << "the effect's key opened no dialog";

    // In the dialog, in place of Audacity's sliders: the editor at its size, painted.
    Window editor = 0;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (editor = screen.descendantOfSize (dialog, 793, 520)) != 0; }, 10000))
        << "the dialog holds no window of the editor's size: Audacity shows its own controls";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return screen.coloursIn (editor) > 16; }, 10000)) << "the editor was never painted";

    // Ignite, turned up in the editor, is what Audacity keeps and applies ("&Apply", over the
    // dialog's buttons above the editor).
    screen.drag (editor, 297 + 98, 188 + 99, 60);
    // The editor tells the host at the idle calls that Audacity makes on a timer: pressed at
    // once, on a loaded machine, Apply once caught the drag's last values on their way (what it
    // applied was not what Audacity then kept). A hand takes a moment to reach the button.
    juce::Thread::sleep (1000);
    screen.press (dialog, screen.widthOf (dialog) / 2, 20, { XK_Alt_L, XK_a });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return screen.topLevel ("ZEPHIN") == 0; }, 20000)) << "the dialog did not apply";
    const auto kept = settingsKept (home, processor);
    ASSERT_EQ (kept.size(), (size_t) processor.getParameters().size()) << "Audacity's kept settings lack parameters";
    EXPECT_GT (kept.at (mainID), 60.0f) << "the drag on Ignite did not reach Audacity";
    expectTheRenderersOutput (kept);
}
