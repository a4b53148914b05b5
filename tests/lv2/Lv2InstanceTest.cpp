// The LV2 instance as a host drives it: control ports, the message thread's share, state, the
// host's buffers in any arrangement, and the bundle's description.
#include <gtest/gtest.h>

#include "Desktop.h"
#include "Lv2Features.h"
#include "ProgrammeMaterial.h"
#include "lv2/BundleDescription.h"
#include "lv2/Lv2Editor.h"
#include "lv2/Lv2Instance.h"
#include "plugin/ParameterIds.h"

#include <lv2/atom/atom.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>

namespace
{
using namespace zephin::lv2;

constexpr int ignite = 2, heat = 6; // parameter order: input, weight, ignite, punch, output, air, heat, bypass

struct Lv2InstanceTest : ::testing::Test
{
    UridMap map;
    std::array<float, numParameters> controls {};
    std::unique_ptr<Instance> instance = makeInstance();
    juce::AudioBuffer<float> audio { 2, 64 };

    std::unique_ptr<Instance> makeInstance()
    {
        auto made = std::make_unique<Instance> (48000.0, 64, &map.feature);
        for (uint32_t p = 0; p < (uint32_t) numParameters; ++p)
            made->connect (firstParameterPort + p, &controls[p]);
        made->activate();
        return made;
    }

    // One block of what audio holds, processed in place.
    void runAsIs (Instance& target)
    {
        for (int c = 0; c < 2; ++c)
        {
            target.connect (audioInputs[c], audio.getWritePointer (c));
            target.connect (audioOutputs[c], audio.getWritePointer (c));
        }
        target.run (64);
    }

    // One block of silence.
    void run (Instance& target)
    {
        audio.clear();
        runAsIs (target);
    }

    static float plain (Instance& target, int index)
    {
        auto& parameter = target.parameter (index);
        return parameter.convertFrom0to1 (parameter.getValue());
    }

    using Stored = StoredState;
    static constexpr auto store = StoredState::store;
    static constexpr auto retrieve = StoredState::retrieve;

    // A session of the bundles before control ports: the state's bytes as base-64 text.
    Stored earlierBundleSession (Instance& source)
    {
        juce::MemoryBlock bytes;
        {
            const juce::ScopedLock held (source.getMessageLock());
            source.publishPortValues(); // as a save does
            source.getProcessor().getStateInformation (bytes);
        }
        Stored earlier;
        earlier[map.map (earlierStateKeyUri)] = { map.map (LV2_ATOM__String), std::string (bytes.toBase64Encoding().toRawUTF8()) + '\0' };
        return earlier;
    }
};

// Messages posted as JUCE's timer thread posts them, counted where they run.
struct RanMessages
{
    std::atomic<int> anywhere { 0 }, onThisThread { 0 };

    static std::shared_ptr<RanMessages> post (int count)
    {
        const auto ran = std::make_shared<RanMessages>(); // outlives a failed wait
        const auto poster = juce::Thread::getCurrentThreadId();
        for (int i = 0; i < count; ++i)
            juce::MessageManager::callAsync ([ran, poster]
            {
                ran->onThisThread += juce::Thread::getCurrentThreadId() == poster ? 1 : 0;
                ++ran->anywhere;
            });
        return ran;
    }

    // True once all have run, false if they did not in time.
    bool awaitAll (int count) const
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (anywhere.load() < count && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);
        return anywhere.load() == count;
    }
};

std::unique_ptr<Editor> openEditor (Instance& instance)
{
    ignoreXErrors();
    return Editor::open (instance, nullptr, [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, nullptr, nullptr, nullptr);
}

struct Heard : juce::AudioProcessorParameter::Listener
{
    explicit Heard (const Instance& i) : instance (i) {}
    void parameterValueChanged (int, float) override
    {
        ++changes;
        allFromHost = allFromHost && instance.isFollowingHost();
    }
    void parameterGestureChanged (int, bool) override {}
    const Instance& instance;
    int changes = 0;
    bool allFromHost = true;
};
} // namespace

TEST_F (Lv2InstanceTest, PortChangesBecomeParameterValuesThatListenersHearOnTheMessageThread)
{
    Heard heard (*instance);
    {
        const juce::ScopedLock held (instance->getMessageLock());
        instance->parameter (ignite).addListener (&heard);
    }
    controls[ignite] = 60.0f;
    controls[heat] = 12.0f;
    run (*instance);
    EXPECT_FLOAT_EQ (plain (*instance, ignite), 60.0f);
    EXPECT_FLOAT_EQ (plain (*instance, heat), 12.0f);
    EXPECT_EQ (heard.changes, 0); // nothing is told from the audio thread

    instance->publishPortValues();
    EXPECT_EQ (heard.changes, 1);
    EXPECT_TRUE (heard.allFromHost);
    EXPECT_FLOAT_EQ (*instance->getProcessor().treeState.getRawParameterValue (mainID), 60.0f);

    // An unchanged port leaves the parameter to the editor.
    {
        const juce::ScopedLock held (instance->getMessageLock());
        instance->parameter (ignite).setValueNotifyingHost (instance->parameter (ignite).convertTo0to1 (20.0f));
    }
    run (*instance);
    EXPECT_FLOAT_EQ (plain (*instance, ignite), 20.0f);
    const juce::ScopedLock held (instance->getMessageLock());
    instance->parameter (ignite).removeListener (&heard);
}

TEST_F (Lv2InstanceTest, StateTravelsAndTheEarlierBundlesStateIsRead)
{
    controls[ignite] = 60.0f;
    run (*instance);
    {
        const juce::ScopedLock held (instance->getMessageLock());
        instance->getProcessor().variableTree.setProperty ("currentPreset", "HOT TAPE", nullptr);
    }
    Stored saved;
    ASSERT_EQ (instance->save (store, &saved), LV2_STATE_SUCCESS);
    ASSERT_EQ (saved.size(), 1u); // the host holds every port's value: no more than the state
    auto earlier = earlierBundleSession (*instance);

    controls.fill (0.0f); // a new host's ports, before it restores
    for (auto* state : { &saved, &earlier })
    {
        auto other = makeInstance();
        ASSERT_EQ (other->restore (retrieve, state), LV2_STATE_SUCCESS);
        EXPECT_FLOAT_EQ (plain (*other, ignite), 60.0f);
        EXPECT_EQ (other->getProcessor().variableTree["currentPreset"].toString(), "HOT TAPE");
        // The earlier bundles' sessions saved no port values: their ports' defaults do not
        // overrule the state, and an editor will send the state's values to the host.
        const auto earlierBundle = state == &earlier;
        controls[ignite] = earlierBundle ? 0.0f : 60.0f;
        run (*other);
        EXPECT_FLOAT_EQ (plain (*other, ignite), 60.0f);
        EXPECT_EQ (other->takeValuesForTheHost(), earlierBundle ? (1u << numParameters) - 1 : 0u);
        controls[ignite] = 25.0f; // and later changes of the port apply as ever
        run (*other);
        EXPECT_FLOAT_EQ (plain (*other, ignite), 25.0f);
    }

    // Nothing that is a state: an error, and nothing changes.
    Stored nothing;
    EXPECT_EQ (instance->restore (retrieve, &nothing), LV2_STATE_ERR_NO_PROPERTY);
    EXPECT_FLOAT_EQ (plain (*instance, ignite), 60.0f);
}

// A state the plug-in cannot read is an error, and the instance stays as it was: its settings, and
// which values it takes from the host's ports.
TEST_F (Lv2InstanceTest, AnUnreadableStateIsAnErrorAndChangesNothing)
{
    const auto chunk = map.map (LV2_ATOM__Chunk), text = map.map (LV2_ATOM__String);
    const auto stateKey = map.map (stateKeyUri), earlierKey = map.map (earlierStateKeyUri);
    const std::string noType ("\0\1\5value\0", 9); // a tree's type, then a property: the type is empty
    struct Case
    {
        const char* name;
        LV2_URID key, type;
        std::string bytes;
    };
    const Case cases[] {
        { "an empty chunk", stateKey, chunk, {} },
        { "a chunk that starts with no type", stateKey, chunk, noType },
        { "a chunk whose type is not UTF-8", stateKey, chunk, "\xff\xfe\x80PARAMETERS" },
        { "the earlier bundles' text, not base-64", earlierKey, text, std::string ("not base 64!") + '\0' },
        { "the earlier bundles' text of an empty chunk", earlierKey, text, juce::MemoryBlock().toBase64Encoding().toStdString() + '\0' },
        { "the earlier bundles' text of a chunk that starts with no type", earlierKey, text,
          juce::MemoryBlock (noType.data(), noType.size()).toBase64Encoding().toStdString() + '\0' },
    };
    for (const auto& c : cases)
    {
        auto target = makeInstance();
        controls[ignite] = 60.0f;
        run (*target);
        {
            // The editor moves Ignite, away from the port's value.
            const juce::ScopedLock held (target->getMessageLock());
            target->parameter (ignite).setValueNotifyingHost (target->parameter (ignite).convertTo0to1 (20.0f));
            target->getProcessor().variableTree.setProperty ("currentPreset", "HOT TAPE", nullptr);
        }

        Stored damaged;
        damaged[c.key] = { c.type, c.bytes };
        EXPECT_EQ (target->restore (retrieve, &damaged), LV2_STATE_ERR_UNKNOWN) << c.name;
        run (*target);
        EXPECT_FLOAT_EQ (plain (*target, ignite), 20.0f) << c.name << ": the port's value was taken anew";
        EXPECT_EQ (target->takeValuesForTheHost(), 0u) << c.name;
        Stored saved;
        ASSERT_EQ (target->save (store, &saved), LV2_STATE_SUCCESS);
        EXPECT_EQ (saved.size(), 1u) << c.name << ": the host holds every port's value as before";
        EXPECT_EQ (target->getProcessor().variableTree["currentPreset"].toString(), "HOT TAPE") << c.name;
    }
}

// A session of the earlier bundles, saved again by a host that never opened the editor: the host
// keeps its ports' defaults beside the new state, and the state's values must still stand at
// every later load, but for a port the host has since moved.
TEST_F (Lv2InstanceTest, AnEarlierBundlesSettingsSurviveSavesWithoutAnEditor)
{
    controls[ignite] = 60.0f;
    controls[heat] = 12.0f;
    run (*instance);
    auto session = earlierBundleSession (*instance);
    std::array<float, numParameters> hostsPorts {}; // what the host saved of its ports: defaults

    for (int round = 0; round < 3; ++round)
    {
        controls = hostsPorts;
        auto loaded = makeInstance();
        ASSERT_EQ (loaded->restore (retrieve, &session), LV2_STATE_SUCCESS);
        run (*loaded);
        run (*loaded);
        EXPECT_FLOAT_EQ (plain (*loaded, ignite), 60.0f) << "round " << round;
        EXPECT_FLOAT_EQ (plain (*loaded, heat), round < 2 ? 12.0f : 3.0f) << "round " << round;
        if (round == 1)
        {
            controls[heat] = 3.0f; // the host moves one port: from now on it holds Heat
            run (*loaded);
            EXPECT_FLOAT_EQ (plain (*loaded, heat), 3.0f);
        }
        session.clear();
        ASSERT_EQ (loaded->save (store, &session), LV2_STATE_SUCCESS);
        hostsPorts = controls;
    }
}

TEST_F (Lv2InstanceTest, AfterARestoreTheHostsPortValuesWinFromTheNextRun)
{
    controls[ignite] = 70.0f;
    run (*instance);
    Stored saved;
    ASSERT_EQ (instance->save (store, &saved), LV2_STATE_SUCCESS);

    controls[ignite] = 30.0f;
    run (*instance);
    ASSERT_EQ (instance->restore (retrieve, &saved), LV2_STATE_SUCCESS);
    EXPECT_FLOAT_EQ (plain (*instance, ignite), 70.0f);
    run (*instance); // the port still says 30, and the host saved both
    EXPECT_FLOAT_EQ (plain (*instance, ignite), 30.0f);
}

// LV2 lets a host hand the same buffer to any input and any output. Whatever the arrangement,
// the output is what separate buffers give.
TEST_F (Lv2InstanceTest, AnySharingOfBuffersBetweenInputsAndOutputsGivesTheSameOutput)
{
    constexpr int length = 200; // longer than the announced 64: processed in slices
    controls[heat] = 20.0f;
    controls[ignite] = 50.0f;
    const auto input = [] (int channel, int i) { return 0.5f * std::sin ((float) i * (channel == 0 ? 0.05f : 0.13f)); };

    const auto render = [&] (int leftOutputOn, int rightOutputOn)
    {
        // Buffers 0 and 1 hold the inputs; an output goes to one of them or to a buffer of its own.
        juce::AudioBuffer<float> buffers (4, length);
        auto processor = makeInstance();
        for (int block = 0; block < 20; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                    buffers.setSample (c, i, input (c, i + block * length));
            const int outputOn[] { leftOutputOn, rightOutputOn };
            for (int c = 0; c < 2; ++c)
            {
                processor->connect (audioInputs[c], buffers.getWritePointer (c));
                processor->connect (audioOutputs[c], buffers.getWritePointer (outputOn[c]));
            }
            processor->run (length);
        }
        juce::AudioBuffer<float> output (2, length);
        output.copyFrom (0, 0, buffers, leftOutputOn, 0, length);
        output.copyFrom (1, 0, buffers, rightOutputOn, 0, length);
        return output;
    };

    const auto apart = render (2, 3);
    ASSERT_GT (apart.getMagnitude (0, length), 0.01f);
    const std::tuple<const char*, int, int> sharings[] {
        { "each output on its own input", 0, 1 },
        { "outputs crossed onto the other input", 1, 0 },
        { "left output on the right input", 1, 3 },
        { "right output on the left input", 2, 0 },
    };
    for (const auto& [name, left, right] : sharings)
    {
        const auto shared = render (left, right);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (shared.getSample (c, i), apart.getSample (c, i)) << name << ": channel " << c << ", sample " << i;
    }
}

// While no editor is open nothing of the host's runs JUCE's messages: the module's own thread
// does, so that none wait, before the first editor and again once it is closed. While one is open
// the host's idle calls run them, on the host's UI thread (here this one).
TEST_F (Lv2InstanceTest, MessagesRunWhileNoEditorIsOpenBeforeAndAfterOne)
{
    // An hour of JUCE's timer thread's posts, at once: all run, none on the UI thread.
    const auto anHourRunWithoutTheUi = []
    {
        constexpr int anHourOfTimerPosts = 3600 * 1000 / 300;
        const auto ran = RanMessages::post (anHourOfTimerPosts);
        EXPECT_TRUE (ran->awaitAll (anHourOfTimerPosts)) << ran->anywhere.load() << " ran";
        EXPECT_EQ (ran->onThisThread.load(), 0);
    };

    anHourRunWithoutTheUi();
    {
        auto editor = openEditor (*instance);
        ASSERT_NE (editor, nullptr);
        const auto ran = RanMessages::post (1);
        for (int idle = 0; idle < 100 && ran->anywhere.load() == 0; ++idle)
            editor->idle();
        EXPECT_EQ (ran->onThisThread.load(), 1);
    }
    anHourRunWithoutTheUi();
}

// A host that keeps an editor open but hidden may stop its idle calls: the module's own thread
// runs the messages meanwhile (they are every instance's), and the host's UI thread takes them
// back at its next idle call.
TEST_F (Lv2InstanceTest, MessagesRunWhileAnOpenEditorGetsNoIdleCalls)
{
    auto editor = openEditor (*instance);
    ASSERT_NE (editor, nullptr);
    editor->idle();

    constexpr int posts = 100;
    const auto ran = RanMessages::post (posts);
    EXPECT_TRUE (ran->awaitAll (posts)) << ran->anywhere.load() << " ran";
    EXPECT_EQ (ran->onThisThread.load(), 0);

    editor->idle();
    const auto afterIdle = RanMessages::post (1);
    for (int idle = 0; idle < 100 && afterIdle->anywhere.load() == 0; ++idle)
        editor->idle();
    EXPECT_EQ (afterIdle->onThisThread.load(), 1);
}

// A free-wheeling host (an export) gets the instance's offline oversampling: at 8x or 16x another
// sound, lined up with the playing 4x to the nearest sample and with the same latency reported;
// with offline renders at the playing factor the flag changes nothing. A host that leaves the
// port unconnected plays.
TEST_F (Lv2InstanceTest, FreeWheelingRendersAtTheOfflineFactorLinedUpWithPlaying)
{
    constexpr int length = 24000, block = 300, settled = length / 2, maxLag = 24;
    auto input = programmeMaterial::programme (2, length, 48000.0);
    controls[heat] = 20.0f;
    controls[ignite] = 50.0f;

    // The saved state of an instance at the defaults, with the settings' offline choice as given.
    const auto stateWithOffline = [&] (const juce::var& factor)
    {
        Stored saved;
        EXPECT_EQ (instance->save (store, &saved), LV2_STATE_SUCCESS);
        auto& bytes = saved[map.map (stateKeyUri)].second;
        auto tree = juce::ValueTree::readFromData (bytes.data(), bytes.size());
        auto settings = tree.getChildWithName ("Variables");
        EXPECT_TRUE (settings.isValid());
        if (! factor.isVoid())
            settings.setProperty (OversamplingChoice::offlineProperty, factor, nullptr);
        juce::MemoryOutputStream stream;
        tree.writeToStream (stream);
        bytes.assign (static_cast<const char*> (stream.getData()), stream.getDataSize());
        return saved;
    };

    struct Rendered
    {
        juce::AudioBuffer<float> audio { 2, length };
        float latency = -1.0f;
    };
    // The state restored before activation, as a host loads a session; the port unconnected
    // when freeWheeling is null.
    const auto render = [&] (Stored state, float* freeWheeling)
    {
        Rendered rendered;
        Instance restored (48000.0, 64, &map.feature);
        for (uint32_t p = 0; p < (uint32_t) numParameters; ++p)
            restored.connect (firstParameterPort + p, &controls[p]);
        restored.connect (latencyPort, &rendered.latency);
        restored.connect (freeWheelingPort, freeWheeling);
        EXPECT_EQ (restored.restore (retrieve, &state), LV2_STATE_SUCCESS);
        restored.activate();
        for (int start = 0; start < length; start += block)
        {
            for (int c = 0; c < 2; ++c)
            {
                restored.connect (audioInputs[c], input.getWritePointer (c, start));
                restored.connect (audioOutputs[c], rendered.audio.getWritePointer (c, start));
            }
            restored.run (block);
        }
        return rendered;
    };
    // How many samples later b comes than a: the lag of their cross-correlation's peak.
    const auto lagBetween = [&] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        int best = 0;
        auto peak = -std::numeric_limits<double>::infinity();
        for (int lag = -maxLag; lag <= maxLag; ++lag)
        {
            double sum = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int i = settled; i < length - maxLag; ++i)
                    sum += (double) a.getSample (c, i - lag) * b.getSample (c, i);
            if (sum > peak)
                std::tie (best, peak) = std::make_tuple (lag, sum);
        }
        return best;
    };
    const auto largestDifference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return largest;
    };

    struct Case
    {
        juce::var offlineFactor; // none: the settings' default, the playing factor
        bool soundsDifferent;
        int latency;
    };
    const Case cases[] { { juce::var(), false, 4 }, { 4, false, 4 }, { 8, true, 5 }, { 16, true, 5 } };
    for (const auto& c : cases)
    {
        const auto name = "offline " + (c.offlineFactor.isVoid() ? std::string ("by default") : c.offlineFactor.toString().toStdString());
        const auto state = stateWithOffline (c.offlineFactor);
        float playing = 0.0f, freeWheeling = 1.0f;
        const auto live = render (state, &playing);
        const auto offline = render (state, &freeWheeling);
        const auto unconnected = render (state, nullptr);

        EXPECT_EQ (live.latency, (float) c.latency) << name;
        EXPECT_EQ (offline.latency, live.latency) << name;
        EXPECT_EQ (largestDifference (unconnected.audio, live.audio), 0.0f) << name;
        const auto difference = largestDifference (offline.audio, live.audio);
        if (c.soundsDifferent)
            EXPECT_GT (difference, 1.0e-3f) << name;
        else
            EXPECT_EQ (difference, 0.0f) << name;
        EXPECT_EQ (lagBetween (live.audio, offline.audio), 0) << name;
    }
}

// The latency port gives the latency of what is heard: a new choice made while sound plays takes
// over after its dip, and the port follows then, not when the choice is made.
TEST_F (Lv2InstanceTest, TheLatencyPortFollowsTheSetupThatIsHeard)
{
    float latency = -1.0f;
    instance->connect (latencyPort, &latency);
    const auto runSound = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, 0.5f * std::sin (0.05f * (float) i));
        runAsIs (*instance);
    };
    for (int n = 0; n < 20; ++n)
        runSound();
    ASSERT_EQ (latency, 4.0f);

    {
        const juce::ScopedLock held (instance->getMessageLock());
        ASSERT_TRUE (instance->getProcessor().setOversampling ({ 1, OversamplingChoice::sameAsPlaying }));
    }
    std::vector<float> reported;
    for (int n = 0; n < 10; ++n)
    {
        runSound();
        reported.push_back (latency);
    }
    // The port is written as a block starts; 5 ms of fade-out at 48 kHz (240 samples) ends in
    // the fourth block of 64, where the new setup takes over.
    EXPECT_EQ (std::count (reported.begin(), reported.end(), 4.0f), 4);
    EXPECT_EQ (std::count (reported.begin() + 4, reported.end(), 0.0f), 6);
}

// The bundle's description: a release's version, today's vocabulary, and presets as they load.
TEST (Lv2Bundle, DescribesAReleaseAndEachPresetFromTheDefaults)
{
    const auto bundle = describeBundle ("libZEPHIN.so");
    ASSERT_TRUE (bundle.problem.isEmpty()) << bundle.problem;
    const auto minor = bundle.plugin.fromFirstOccurrenceOf ("lv2:minorVersion ", false, false).getIntValue();
    EXPECT_GT (minor, 0) << "0 marks an experimental plug-in";
    EXPECT_EQ (minor % 2, 0) << "an odd minor version marks a development build";
    EXPECT_EQ (minor, 2 * (1000 * ZEPHIN_VERSION_MAJOR + ZEPHIN_VERSION_MINOR + 1));
    EXPECT_EQ (bundle.plugin.fromFirstOccurrenceOf ("lv2:microVersion ", false, false).getIntValue(), ZEPHIN_VERSION_PATCH);
    EXPECT_FALSE (bundle.manifest.contains ("ui:binary")) << "deprecated: lv2:binary";
    EXPECT_TRUE (bundle.manifest.contains ("a ui:X11UI ;\n\tlv2:binary <libZEPHIN.so>"));

    // The second preset leaves Heat out: it is at its default, not at the first preset's value.
    const char* const documents[] { "<ZEPHIN><Parameter clipDrive1ID=\"12\"/><Parameter mainID=\"40\"/></ZEPHIN>",
                                    "<ZEPHIN><Parameter mainID=\"20\"/></ZEPHIN>" };
    std::vector<PresetEntry> presets;
    for (const auto* document : documents)
        presets.push_back ({ true, false, "PRESET " + juce::String ((int) presets.size() + 1), {}, document, (int) std::strlen (document) });
    const auto described = describeBundle ("libZEPHIN.so", presets);
    const auto second = described.presets.fromFirstOccurrenceOf ("\"PRESET 2\"", false, false);
    const auto valueOf = [] (const juce::String& preset, const char* id)
    {
        return preset.fromFirstOccurrenceOf (juce::String ("\"") + id + "\"", false, false)
            .fromFirstOccurrenceOf ("pset:value ", false, false)
            .getDoubleValue();
    };
    EXPECT_EQ (valueOf (described.presets, clipDrive1ID), 12.0);
    EXPECT_EQ (valueOf (second, mainID), 20.0);
    EXPECT_EQ (valueOf (second, clipDrive1ID), 0.0);
}
