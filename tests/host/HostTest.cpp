#include "Alignment.h"
#include "ChildProcesses.h"
#include "ProgrammeMaterial.h"
#include "Vst3Checks.h"
#include "plugin/JuceMessagePump.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>

namespace
{
const auto vst3Bundle = vst3checks::bundleUnderTest ("ZEPHIN_VST3_BUNDLE", ZEPHIN_VST3_BUNDLE);
const auto lv2Bundle = vst3checks::bundleUnderTest ("ZEPHIN_LV2_BUNDLE", ZEPHIN_LV2_BUNDLE);

constexpr double hostRate = 48000.0;
constexpr int hostBlock = 512;

// A loaded, prepared instance with every stage at work and the output trim at -12 dB, so that
// the processed and the dry signal differ plainly. JUCE's VST3 hosting learns the prepared
// latency through an asynchronous restart, which the message loop delivers.
std::unique_ptr<juce::AudioPluginInstance> preparedInstance()
{
    auto plugin = vst3checks::loadVst3 (vst3Bundle, hostRate, hostBlock);
    if (plugin == nullptr)
        return {};
    const std::pair<const char*, float> settings[] {
        { "763781693", 0.4f },  // Weight 40
        { "1065911444", 0.6f }, // Ignite 60
        { "1922930377", 0.5f }, // Punch 0.5
        { "729959298", 0.3f },  // Air 3
        { "980351666", 0.4f },  // Heat 12
        { "70182364", 0.36f },  // Output -12 dB
    };
    for (const auto& [id, normalised] : settings)
        vst3checks::parameterWithId (*plugin, id)->setValueNotifyingHost (normalised);
    plugin->prepareToPlay (hostRate, hostBlock);
    for (int i = 0; i < 1000 && plugin->getLatencySamples() == 0; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    return plugin;
}

juce::AudioBuffer<float> programme (int samples)
{
    return programmeMaterial::programme (2, samples, hostRate);
}

// Runs the audio through the instance in place, block by block, latency kept; beforeBlock
// (given the block's first sample) may switch something first, as automation between blocks.
void render (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, const offline::BeforeBlock& beforeBlock = nullptr)
{
    offline::runInPlace (plugin, audio, hostBlock, 0, beforeBlock);
}

// The largest of f (channel, sample) over both channels and samples start .. end - 1.
template <typename PerSample>
float largestOver (int start, int end, PerSample&& f)
{
    float largest = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = start; i < end; ++i)
            largest = juce::jmax (largest, f (c, i));
    return largest;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int end)
{
    return largestOver (start, end, [&] (int c, int i) { return std::abs (a.getSample (c, i) - b.getSample (c, i)); });
}

// The largest sample-to-sample change within start .. end - 1.
float largestStep (const juce::AudioBuffer<float>& audio, int start, int end)
{
    return largestOver (start + 1, end, [&] (int c, int i) { return std::abs (audio.getSample (c, i) - audio.getSample (c, i - 1)); });
}
} // namespace

// Hosts look for bundles in folders (~/.vst3, /usr/lib/vst3, ...).
TEST (Vst3Bundle, FoundByAHostSearchingItsFolder)
{
    vst3checks::expectFoundBySearching (juce::FileSearchPath (vst3Bundle.getParentDirectory().getFullPathName()), vst3Bundle);
}

TEST (Vst3Bundle, ScansAsOneEffectWithItsIdentity)
{
    vst3checks::expectScansAsOneEffectWithItsIdentity (vst3Bundle);
}

TEST (Vst3Bundle, FactoryListsTheProcessorAndControllerClasses)
{
    juce::DynamicLibrary module;
    const auto binary = vst3Bundle.getChildFile ("Contents/" ZEPHIN_VST3_BINARY_FOLDER "/ZEPHIN.so");
    ASSERT_TRUE (module.open (binary.getFullPathName())) << binary.getFullPathName();
    using ModuleEntry = bool (*) (void*);
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto enter = reinterpret_cast<ModuleEntry> (module.getFunction ("ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()> (module.getFunction ("ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
    ASSERT_TRUE (enter != nullptr && exit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (enter (nullptr));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    vst3checks::expectFactoryClasses (*factory);
    factory->release();
    EXPECT_TRUE (exit());
}

TEST (Vst3Bundle, PublishesTheParametersUnderTheirStableIds)
{
    vst3checks::expectParametersUnderTheirStableIds (vst3Bundle);
}

TEST (Vst3Bundle, StateTakenByTheHostRestoresIntoASecondInstance)
{
    vst3checks::expectStateRestoresIntoASecondInstance (vst3Bundle);
}

// The bundle and zephin-render (the build's, or the one ZEPHIN_RENDER names: an installed copy)
// give the same samples for the same file and settings.
TEST (Vst3Bundle, RendersTheSameSamplesAsZephinRender)
{
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (vst3checks::writeWav (folder.getChildFile ("input.wav"), programme ((int) hostRate * 2), hostRate));
    const juce::String settings { ZEPHIN_RENDER_SETTINGS };
    juce::StringArray command { juce::SystemStats::getEnvironmentVariable ("ZEPHIN_RENDER", ZEPHIN_RENDER),
                                "--quiet", "--keep-latency", "--bits", "32" };
    for (const auto& setting : juce::StringArray::fromTokens (settings, " ", ""))
        command.addArray ({ "--set", setting });
    command.addArray ({ folder.getChildFile ("input.wav").getFullPathName(), folder.getChildFile ("reference.wav").getFullPathName() });
    const auto render = zephintest::runProgram (command, 300);
    ASSERT_EQ (render.exitCode, 0) << command.joinIntoString (" ") << "\n" << render.output;

    vst3checks::expectRendersAsTheRenderer (vst3Bundle, folder, settings);
    folder.deleteRecursively();
}

// The host's offline render (VST3's offline process mode) takes the instance's offline choice:
// 8x here, as zephin-render gives it, and lined up with what the instance plays at 4x, at the one
// latency both modes report.
TEST (Vst3Bundle, RendersOfflineAtTheOfflineChoiceLinedUpWithPlaying)
{
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto input = programme ((int) hostRate);
    ASSERT_TRUE (vst3checks::writeWav (folder.getChildFile ("input.wav"), input, hostRate));
    const juce::StringArray command { juce::SystemStats::getEnvironmentVariable ("ZEPHIN_RENDER", ZEPHIN_RENDER),
                                      "--quiet", "--keep-latency", "--bits", "32", "--set", "heat=20", "--oversampling", "8",
                                      folder.getChildFile ("input.wav").getFullPathName(), folder.getChildFile ("at-8x.wav").getFullPathName() };
    const auto run = zephintest::runProgram (command, 300);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto renderedAt8x = vst3checks::readWav (folder.getChildFile ("at-8x.wav"));

    auto plugin = vst3checks::loadVst3 (vst3Bundle, hostRate, hostBlock);
    ASSERT_NE (plugin, nullptr);
    const auto state = vst3checks::stateWithSettings (*plugin, { { "offlineOversampling", 8 } });
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    vst3checks::parameterWithId (*plugin, "980351666")->setValueNotifyingHost (20.0f / 30.0f); // Heat 20

    // Each mode as a host runs it: prepared for it, settled on silence, then the material.
    const auto renderIn = [&] (bool offline, int& latency)
    {
        plugin->setNonRealtime (offline);
        plugin->prepareToPlay (hostRate, hostBlock);
        for (int i = 0; i < 1000 && plugin->getLatencySamples() == 0; ++i)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        latency = plugin->getLatencySamples();
        offline::idle (*plugin, 2, hostBlock, (juce::int64) hostRate, [] { return false; });
        auto audio = input;
        render (*plugin, audio);
        plugin->releaseResources();
        return audio;
    };
    int liveLatency = 0, offlineLatency = 0;
    const auto live = renderIn (false, liveLatency);
    const auto offline = renderIn (true, offlineLatency);
    EXPECT_EQ (liveLatency, 5);
    EXPECT_EQ (offlineLatency, liveLatency);

    EXPECT_LT (largestOver (0, input.getNumSamples(), [&] (int c, int i) { return std::abs (offline.getSample (c, i) - renderedAt8x.getSample (c, i)); }), 1.0e-5f);
    // Lined up: the body of the sound comes out at the same sample in both modes (the two paths'
    // delays differ by less than half a sample).
    EXPECT_GT (live.getMagnitude (0, live.getNumSamples()), 0.1f);
    EXPECT_LE (std::abs (zephintest::delayBetween (live, offline, 0, 1000, input.getNumSamples() - 1000)), 0.5);
    folder.deleteRecursively();
}

// Runs a program with the bundle's folder as the only LV2 folder beside the system's, where the
// LV2 vocabulary's own bundles are.
juce::String runLv2Tool (juce::StringArray arguments)
{
    arguments.insert (0, "LV2_PATH=" + lv2Bundle.getParentDirectory().getFullPathName() + ":/usr/lib/lv2");
    arguments.insert (0, "env");
    const auto tool = zephintest::runProgram (arguments, 300);
    EXPECT_EQ (tool.exitCode, 0) << arguments.joinIntoString (" ") << "\n" << tool.output;
    return tool.output;
}

TEST (Lv2Bundle, LilvSeesTheControlPortsAndTheDescriptionValidates)
{
    const auto output = runLv2Tool ({ "lv2info", ZEPHIN_LV2_URI });
    for (const auto* line : { "Name:              ZEPHIN", "Class:             Distortion Plugin", "Author:            Quorrel",
                              "Has latency:       yes, reported by port 13" })
        EXPECT_TRUE (output.contains (line)) << line << "\n" << output;

    // Each parameter a control input named and ranged as the processor has it, in its order.
    const std::tuple<const char*, const char*, const char*> ports[] {
        { "inputID", "Input", "-30.000000" },   { "bodyID", "Weight", "0.000000" }, { "mainID", "Ignite", "0.000000" },
        { "punchID", "Punch", "0.000000" },     { "outputID", "Output", "-30.000000" }, { "air1ID", "Air", "0.000000" },
        { "clipDrive1ID", "Heat", "0.000000" }, { "bypassID", "Bypass", "0.000000" },   { "enabled", "Enabled", "0.000000" },
    };
    for (size_t i = 0; i < std::size (ports); ++i)
    {
        const auto& [symbol, name, minimum] = ports[i];
        const auto port = output.fromFirstOccurrenceOf ("Port " + juce::String (4 + (int) i) + ":", false, false)
                              .upToFirstOccurrenceOf ("Port ", false, false);
        EXPECT_TRUE (port.contains ("ControlPort") && port.contains ("InputPort")) << symbol << port;
        EXPECT_TRUE (port.contains ("Symbol:      " + juce::String (symbol))) << symbol << port;
        EXPECT_TRUE (port.contains ("Name:        " + juce::String (name))) << symbol << port;
        EXPECT_TRUE (port.contains ("Minimum:     " + juce::String (minimum))) << symbol << port;
    }
    EXPECT_TRUE (output.contains ("HOT TAPE")) << "the factory presets as LV2 presets\n" << output;

    // The host's free-wheeling flag, last of all: an optional input the host sets, never a control
    // of the user's.
    const auto freeWheeling = output.fromFirstOccurrenceOf ("\tPort 14:", false, false);
    for (const auto* line : { "lv2core#ControlPort", "lv2core#InputPort", "Symbol:      free_wheeling",
                              "Designation: http://lv2plug.in/ns/lv2core#freeWheeling", "Default:     0.000000", "Maximum:     1.000000",
                              "lv2core#connectionOptional", "lv2core#toggled", "lv2core#integer", "port-props#notOnGUI",
                              "port-props#notAutomatic" })
        EXPECT_TRUE (freeWheeling.contains (line)) << line << "\n" << output;
    EXPECT_FALSE (freeWheeling.contains ("\tPort ")) << "a port after the free-wheeling flag\n" << output;

    juce::StringArray validate { "lv2_validate" };
    for (const auto& file : lv2Bundle.findChildFiles (juce::File::findFiles, false, "*.ttl"))
        validate.add (file.getFullPathName());
    const auto validation = runLv2Tool (validate);
    EXPECT_TRUE (validation.contains ("Found 0 errors")) << validation;
}

// lilv's lv2apply runs the plug-in one sample per call, with the controls given on its command
// line and nothing else (no URID map, no options). It starts from the defaults and glides to the
// settings over the silent lead-in; zephin-render starts settled. After the lead-in both keep the
// latency and give the same samples, playing or free-wheeling alike: a new instance renders offline
// at the playing factor, to the bit.
TEST (Lv2Bundle, Lv2applyRendersTheSameSamplesAsZephinRender)
{
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto leadIn = (int) hostRate;
    {
        juce::AudioBuffer<float> audio (2, leadIn + (int) hostRate * 2);
        audio.clear();
        const auto material = programme ((int) hostRate * 2);
        for (int c = 0; c < 2; ++c)
            audio.copyFrom (c, leadIn, material, c, 0, material.getNumSamples());
        ASSERT_TRUE (vst3checks::writeWav (folder.getChildFile ("input.wav"), audio, hostRate));
    }
    const auto settings = juce::StringArray::fromTokens (ZEPHIN_RENDER_SETTINGS, " ", "");
    juce::StringArray render { juce::SystemStats::getEnvironmentVariable ("ZEPHIN_RENDER", ZEPHIN_RENDER), "--quiet",
                               "--keep-latency", "--bits", "32" };
    juce::StringArray apply { "lv2apply", "-i", folder.getChildFile ("input.wav").getFullPathName() };
    for (const auto& setting : settings)
    {
        render.addArray ({ "--set", setting });
        apply.addArray ({ "-c", setting.upToFirstOccurrenceOf ("=", false, false), setting.fromFirstOccurrenceOf ("=", false, false) });
    }
    render.addArray ({ folder.getChildFile ("input.wav").getFullPathName(), folder.getChildFile ("reference.wav").getFullPathName() });
    runLv2Tool (render);
    ASSERT_TRUE (folder.getChildFile ("reference.wav").existsAsFile());
    const auto reference = vst3checks::readWav (folder.getChildFile ("reference.wav"));
    EXPECT_GT (largestOver (leadIn, reference.getNumSamples(), [&] (int c, int i) { return std::abs (reference.getSample (c, i)); }), 0.1f);

    juce::AudioBuffer<float> playing;
    for (const auto* freeWheeling : { "0", "1" })
    {
        const auto applied = folder.getChildFile ("lv2apply-" + juce::String (freeWheeling) + ".wav");
        auto command = apply;
        command.addArray ({ "-c", "free_wheeling", freeWheeling, "-o", applied.getFullPathName(), ZEPHIN_LV2_URI });
        runLv2Tool (command);
        ASSERT_TRUE (applied.existsAsFile()) << applied.getFullPathName();
        double rate = 0.0;
        const auto audio = vst3checks::readWav (applied, &rate);
        ASSERT_EQ (rate, hostRate);
        ASSERT_EQ (audio.getNumSamples(), reference.getNumSamples());
        EXPECT_LT (largestDifference (audio, reference, leadIn, reference.getNumSamples()), 1.0e-5f) << "free-wheeling " << freeWheeling;
        if (playing.getNumSamples() == 0)
            playing = audio;
        else
            EXPECT_EQ (largestDifference (audio, playing, 0, audio.getNumSamples()), 0.0f) << "free-wheeling";
    }
    folder.deleteRecursively();
}

// Another plug-in's damage mid-stream: a burst of samples that are not numbers, infinite, or
// finite but absurd. The output stays finite throughout, is untouched up to the block that
// brings the damage, and half a second after the burst differs from an undisturbed instance's
// by less than -60 dB of its peak.
TEST (Vst3Bundle, DamagedInputLeavesNoTraceHalfASecondLater)
{
    const float damages[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1.0e30f };
    const int burstStart = (int) hostRate, burstLength = 300;
    const int recovered = burstStart + burstLength + (int) (0.5 * hostRate);
    for (const auto damage : damages)
    {
        auto undisturbed = preparedInstance(), disturbed = preparedInstance();
        ASSERT_TRUE (undisturbed != nullptr && disturbed != nullptr);

        auto expected = programme (3 * (int) hostRate);
        auto actual = expected;
        for (int i = burstStart; i < burstStart + burstLength; i += 3)
            actual.setSample (i % 2, i, damage);
        render (*undisturbed, expected);
        render (*disturbed, actual);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < actual.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (actual.getSample (c, i))) << damage << ": sample " << i << " of channel " << c;
        EXPECT_EQ (largestDifference (actual, expected, 0, burstStart - burstStart % hostBlock), 0.0f) << damage;
        const auto residual = largestDifference (actual, expected, recovered, actual.getNumSamples())
                            / expected.getMagnitude (recovered, actual.getNumSamples() - recovered);
        EXPECT_LT (juce::Decibels::gainToDecibels (residual), -60.0f) << damage;
        std::cout << damage << ": residual half a second after the burst " << juce::Decibels::gainToDecibels (residual) << " dB\n";
    }
}

// A host's damaged value: one that is not a number, set while playing as automation sets values,
// sounds exactly as the parameter's default would, and the instance plays on.
TEST (Vst3Bundle, AValueThatIsNoNumberSoundsAsTheDefault)
{
    const int changeAt = 10 * hostBlock;
    for (const auto* id : { "980351666", "70182364", "1954846309" }) // Heat, Output, Input
    {
        auto damaged = preparedInstance(), reference = preparedInstance();
        ASSERT_TRUE (damaged != nullptr && reference != nullptr);
        auto heard = programme ((int) hostRate), expected = heard;
        auto& damagedParameter = *vst3checks::parameterWithId (*damaged, id);
        auto& referenceParameter = *vst3checks::parameterWithId (*reference, id);
        render (*damaged, heard, [&] (juce::int64 start)
        {
            if (start == changeAt)
                damagedParameter.setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        });
        render (*reference, expected, [&] (juce::int64 start)
        {
            if (start == changeAt)
                referenceParameter.setValueNotifyingHost (referenceParameter.getDefaultValue());
        });
        EXPECT_EQ (largestDifference (heard, expected, 0, heard.getNumSamples()), 0.0f) << id;
        EXPECT_GT (heard.getRMSLevel (0, 2 * changeAt, heard.getNumSamples() - 2 * changeAt), 0.01f) << id;
    }
}

// A host's text for a value reads as a number in range, whatever its exponent, and "nan" reads
// as a text with no number does.
TEST (Vst3Bundle, AHostsTextForAValueReadsInRange)
{
    auto plugin = vst3checks::loadVst3 (vst3Bundle, hostRate, hostBlock);
    ASSERT_NE (plugin, nullptr);
    const struct
    {
        const char* id;
        const char* text;
        float normalised;
    } texts[] {
        { "980351666", "12", 0.4f },             // Heat, 0 to 30
        { "980351666", "1e99999999999", 1.0f },
        { "980351666", "-1e99999999999", 0.0f },
        { "980351666", "nan", 0.0f },
        { "1954846309", "-3.5 dB", 0.53f },      // Input, -30 to +20 dB
        { "1954846309", "nan", 0.6f },           // no number: 0 dB
        { "1954846309", "4e-99999999999", 0.6f },
        { "162585603", "on", 1.0f },             // Bypass
        { "162585603", "99999999999999999999999", 1.0f },
        { "162585603", "0.5", 0.0f },
        { "162585603", "nan", 0.0f },
    };
    for (const auto& t : texts)
        EXPECT_NEAR (vst3checks::parameterWithId (*plugin, t.id)->getValueForText (t.text), t.normalised, 1.0e-6f) << t.id << " " << t.text;
}

// The host's own bypass switch (VST3 "byps") crossfades over 20 ms to the input delayed by the
// reported latency, where the host's compensation expects it, and back; the plug-in's own
// Bypass stays off throughout. No step anywhere is larger than the signal's own.
TEST (Vst3Bundle, HostBypassCrossfadesToTheLatencyAlignedInput)
{
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);
    const auto latency = plugin->getLatencySamples();
    ASSERT_GT (latency, 0);
    auto* hostBypass = plugin->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);

    const auto input = programme (3 * (int) hostRate);
    auto output = input;
    const int switchOn = 50 * hostBlock, switchOff = 200 * hostBlock;
    render (*plugin, output, [&] (juce::int64 start)
    {
        if (start == switchOn || start == switchOff)
            hostBypass->setValueNotifyingHost (start == switchOn ? 1.0f : 0.0f);
    });

    const int fade = (int) (0.02 * hostRate);
    for (int c = 0; c < 2; ++c)
        for (int i = switchOn + fade; i < switchOff; ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i - latency)) << "sample " << i << " of channel " << c;
    EXPECT_EQ (vst3checks::parameterWithId (*plugin, "162585603")->getValue(), 0.0f);

    // The processed signal is a quarter of the dry one: a hard switch would step by far more
    // than the tones move from one sample to the next (the switches fall between noise bursts).
    for (const int at : { switchOn, switchOff })
        EXPECT_LE (largestStep (output, at - 200, at + fade + 200), 1.5f * largestStep (input, at - 200, at + fade + 200)) << at;
    EXPECT_GT (largestDifference (output, input, switchOff + fade, output.getNumSamples()), 0.1f);
}
