#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>

namespace
{
const juce::File vst3Bundle { ZEPHIN_VST3_BUNDLE };
const juce::File lv2Bundle { ZEPHIN_LV2_BUNDLE };

std::unique_ptr<juce::AudioPluginInstance> loadVst3 (double rate = 48000.0, int block = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, vst3Bundle.getFullPathName());
    if (found.size() != 1)
        return {};
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], rate, block, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

juce::AudioProcessorParameter* parameterWithId (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p); hosted != nullptr && hosted->getParameterID() == id)
            return p;
    return nullptr;
}

juce::String hex (const Steinberg::TUID id)
{
    return juce::String::toHexString (id, 16, 0).toUpperCase();
}
} // namespace

TEST (Vst3Bundle, ScansAsOneEffectWithItsIdentity)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, vst3Bundle.getFullPathName());
    ASSERT_EQ (found.size(), 1);
    const auto& description = *found[0];
    EXPECT_EQ (description.name, "ZEPHIN");
    EXPECT_EQ (description.manufacturerName, "Quorrel");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_EQ (description.version, "0.0.1");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

// The factory's class table is what hosts store projects against.
TEST (Vst3Bundle, FactoryListsTheProcessorAndControllerClasses)
{
    juce::DynamicLibrary module;
    const auto binary = vst3Bundle.getChildFile ("Contents/x86_64-linux/ZEPHIN.so");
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
    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Quorrel");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);

    ASSERT_EQ (factory->countClasses(), 2);
    struct Expected { const char* category; const char* cid; };
    const Expected classes[] {
        { "Audio Module Class", "ABCDEF019182FAEB5177726E436C7054" },
        { "Component Controller Class", "ABCDEF011234ABCD5177726E436C7054" },
    };
    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2), Steinberg::kResultOk);
    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 classInfo;
        ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
        EXPECT_STREQ (classInfo.category, classes[i].category);
        EXPECT_EQ (hex (classInfo.cid), classes[i].cid);
        EXPECT_STREQ (classInfo.name, "ZEPHIN");
        EXPECT_STREQ (classInfo.subCategories, "Fx");
        EXPECT_STREQ (classInfo.vendor, "Quorrel");
        EXPECT_STREQ (classInfo.version, "0.0.1");
        EXPECT_EQ (classInfo.cardinality, Steinberg::PClassInfo::kManyInstances);
        EXPECT_EQ (classInfo.classFlags, 0u);
    }
    factory2->release();
    factory->release();
    EXPECT_TRUE (exit());
}

TEST (Vst3Bundle, PublishesTheParametersUnderTheirStableIds)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    struct Row { const char* id; const char* name; const char* text; };
    const Row rows[] {
        { "1954846309", "Input", "0.00" },  { "763781693", "Weight", "0.00" },
        { "1065911444", "Ignite", "0.00" }, { "1922930377", "Punch", "0.00" },
        { "70182364", "Output", "0.00" },   { "729959298", "Air", "0.00" },
        { "980351666", "Heat", "0.00" },    { "162585603", "Bypass", "Off" },
        { "1652125811", "Bypass", "Off" },
    };
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), (int) std::size (rows));
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), rows[i].id) << i;
        EXPECT_EQ (hosted->getName (100), rows[i].name) << i;
        EXPECT_EQ (hosted->getCurrentValueAsText(), rows[i].text) << i;
    }
    EXPECT_EQ (plugin->getBypassParameter(), parameters[8]);
}

TEST (Vst3Bundle, StateTakenByTheHostRestoresIntoASecondInstance)
{
    auto first = loadVst3();
    ASSERT_NE (first, nullptr);
    const std::pair<const char*, float> settings[] {
        { "980351666", 0.5f },  // Heat 15
        { "1065911444", 0.25f }, // Ignite 25
        { "1954846309", 0.8f },  // Input +10 dB
        { "162585603", 1.0f },   // the plug-in's own Bypass
    };
    for (const auto& [id, normalised] : settings)
        parameterWithId (*first, id)->setValueNotifyingHost (normalised);

    juce::MemoryBlock state;
    first->getStateInformation (state);

    auto second = loadVst3();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    for (const auto& [id, normalised] : settings)
        EXPECT_NEAR (parameterWithId (*second, id)->getValue(), normalised, 1.0e-6f) << id;
    EXPECT_EQ (parameterWithId (*second, "1652125811")->getValue(), 0.0f);
}

TEST (Lv2Bundle, Lv2InfoDescribesThePluginWithItsEightParameters)
{
    const auto runLv2info = [] (juce::StringArray arguments)
    {
        arguments.insert (0, "LV2_PATH=" + lv2Bundle.getParentDirectory().getFullPathName());
        arguments.insert (0, "env");
        arguments.insert (2, "lv2info");
        arguments.add (ZEPHIN_LV2_URI);
        juce::ChildProcess lv2info;
        EXPECT_TRUE (lv2info.start (arguments));
        const auto output = lv2info.readAllProcessOutput();
        lv2info.waitForProcessToFinish (60000);
        EXPECT_EQ (lv2info.getExitCode(), 0u) << output;
        return output;
    };

    const auto output = runLv2info ({});
    EXPECT_TRUE (output.contains ("Name:              ZEPHIN")) << output;
    EXPECT_TRUE (output.contains ("Author:            Quorrel")) << output;
    EXPECT_TRUE (output.contains ("Has latency:       yes")) << output;

    const juce::TemporaryFile description (".ttl");
    runLv2info ({ "-p", description.getFile().getFullPathName() });
    // The parameters are LV2 patch properties, which lv2info writes out with the description.
    const auto turtle = description.getFile().loadFileAsString();
    const auto writable = turtle.fromFirstOccurrenceOf ("<http://lv2plug.in/ns/ext/patch#writable>", false, false)
                              .upToFirstOccurrenceOf (";", false, false);
    juce::StringArray listed;
    listed.addTokens (writable.removeCharacters ("<> \t\r\n"), ",", "");
    listed.sort (false);
    juce::StringArray expected;
    for (const auto* id : { "air1ID", "bodyID", "bypassID", "clipDrive1ID", "inputID", "mainID", "outputID", "punchID" })
        expected.add (juce::String (ZEPHIN_LV2_URI) + ":" + id);
    EXPECT_EQ (listed, expected) << writable;
}
