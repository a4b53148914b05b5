// The LV2 instance as a host drives it: control ports, the message thread's share, and state.
#include <gtest/gtest.h>

#include "Lv2Features.h"
#include "lv2/Lv2Instance.h"
#include "plugin/ParameterIds.h"

#include <lv2/atom/atom.h>

#include <map>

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

    void run (Instance& target)
    {
        audio.clear();
        for (int c = 0; c < 2; ++c)
        {
            target.connect (audioInputs[c], audio.getWritePointer (c));
            target.connect (audioOutputs[c], audio.getWritePointer (c));
        }
        target.run (64);
    }

    static float plain (Instance& target, int index)
    {
        auto& parameter = target.parameter (index);
        return parameter.convertFrom0to1 (parameter.getValue());
    }

    // A host's state store: key to (type, bytes).
    using Stored = std::map<LV2_URID, std::pair<LV2_URID, std::string>>;
    static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
    {
        (*static_cast<Stored*> (handle))[key] = { type, std::string (static_cast<const char*> (value), size) };
        return LV2_STATE_SUCCESS;
    }
    static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& stored = *static_cast<Stored*> (handle);
        if (stored.count (key) == 0)
            return nullptr;
        *size = stored[key].second.size();
        *type = stored[key].first;
        *flags = LV2_STATE_IS_POD;
        return stored[key].second.data();
    }
};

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
    instance->parameter (ignite).addListener (&heard);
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
    instance->parameter (ignite).setValueNotifyingHost (instance->parameter (ignite).convertTo0to1 (20.0f));
    run (*instance);
    EXPECT_FLOAT_EQ (plain (*instance, ignite), 20.0f);
    instance->parameter (ignite).removeListener (&heard);
}

TEST_F (Lv2InstanceTest, StateTravelsAndTheEarlierBundlesStateIsRead)
{
    controls[ignite] = 60.0f;
    run (*instance);
    instance->getProcessor().variableTree.setProperty ("currentPreset", "HOT TAPE", nullptr);
    Stored saved;
    ASSERT_EQ (instance->save (store, &saved), LV2_STATE_SUCCESS);
    ASSERT_EQ (saved.size(), 1u);

    // The earlier bundles kept the same bytes as text, in JUCE's base-64 form.
    juce::MemoryBlock bytes;
    instance->getProcessor().getStateInformation (bytes);
    const auto text = bytes.toBase64Encoding();
    Stored earlier;
    earlier[map.map (earlierStateKeyUri)] = { map.map (LV2_ATOM__String), std::string (text.toRawUTF8()) + '\0' };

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
        EXPECT_EQ (other->takeValuesTheHostLacks(), earlierBundle);
        controls[ignite] = 25.0f; // and later changes of the port apply as ever
        run (*other);
        EXPECT_FLOAT_EQ (plain (*other, ignite), 25.0f);
    }

    // Nothing that is a state: an error, and nothing changes.
    Stored nothing;
    EXPECT_EQ (instance->restore (retrieve, &nothing), LV2_STATE_ERR_NO_PROPERTY);
    EXPECT_FLOAT_EQ (plain (*instance, ignite), 60.0f);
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
