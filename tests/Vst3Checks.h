#pragma once
// What a VST3 host sees of ZEPHIN, checked the same way on every platform. `location` is what a
// host's scan finds: the bundle on Linux, the module inside it on Windows.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <array>

namespace vst3checks
{
// The bundle under test: the build's own, or the one that the environment variable `variable`
// names (an installed copy, in the package tests).
inline juce::File bundleUnderTest (const char* variable, const char* builtBundle)
{
    return juce::File { juce::SystemStats::getEnvironmentVariable (variable, builtBundle) };
}

// A host searching `folders` for plug-ins finds this one, at `location`, and nothing else.
inline void expectFoundBySearching (const juce::FileSearchPath& folders, const juce::File& location)
{
    juce::VST3PluginFormat format;
    EXPECT_EQ (format.searchPathsForPlugins (folders, true, false), juce::StringArray { location.getFullPathName() }) << folders.toString();
}

inline std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& location, double rate = 48000.0, int block = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, location.getFullPathName());
    if (found.size() != 1)
        return {};
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], rate, block, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

inline juce::AudioProcessorParameter* parameterWithId (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p); hosted != nullptr && hosted->getParameterID() == id)
            return p;
    return nullptr;
}

inline void expectScansAsOneEffectWithItsIdentity (const juce::File& location)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, location.getFullPathName());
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
inline void expectFactoryClasses (Steinberg::IPluginFactory& factory)
{
    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory.getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Quorrel");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);

    ASSERT_EQ (factory.countClasses(), 2);
    using Words = std::array<Steinberg::uint32, 4>;
    struct Expected { const char* category; Words cid; };
    const Expected classes[] {
        { "Audio Module Class", { 0xABCDEF01, 0x9182FAEB, 0x5177726E, 0x436C7054 } },
        { "Component Controller Class", { 0xABCDEF01, 0x1234ABCD, 0x5177726E, 0x436C7054 } },
    };
    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory.queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2), Steinberg::kResultOk);
    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 classInfo;
        ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
        EXPECT_STREQ (classInfo.category, classes[i].category);
        // The id's byte order differs between platforms; its four words do not.
        Words cid;
        Steinberg::FUID::fromTUID (classInfo.cid).to4Int (cid[0], cid[1], cid[2], cid[3]);
        EXPECT_EQ (cid, classes[i].cid);
        EXPECT_STREQ (classInfo.name, "ZEPHIN");
        EXPECT_STREQ (classInfo.subCategories, "Fx");
        EXPECT_STREQ (classInfo.vendor, "Quorrel");
        EXPECT_STREQ (classInfo.version, "0.0.1");
        EXPECT_EQ (classInfo.cardinality, Steinberg::PClassInfo::kManyInstances);
        EXPECT_EQ (classInfo.classFlags, 0u);
    }
    factory2->release();
}

inline void expectParametersUnderTheirStableIds (const juce::File& location)
{
    auto plugin = loadVst3 (location);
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

inline void expectStateRestoresIntoASecondInstance (const juce::File& location)
{
    auto first = loadVst3 (location);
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

    auto second = loadVst3 (location);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    for (const auto& [id, normalised] : settings)
        EXPECT_NEAR (parameterWithId (*second, id)->getValue(), normalised, 1.0e-6f) << id;
    EXPECT_EQ (parameterWithId (*second, "1652125811")->getValue(), 0.0f);
}
} // namespace vst3checks
