#pragma once
// What a VST3 host sees of ZEPHIN, checked the same way on every platform. `location` is what a
// host's scan finds: the bundle on Linux, the module inside it on Windows.
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>

#include "StateSettings.h"
#include "WavFiles.h"
#include "plugin/OfflineRender.h"

#include <array>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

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

// Gestures and values as the host receives them from the plug-in's controller.
struct HostGestures : juce::AudioProcessorParameter::Listener
{
    explicit HostGestures (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostGestures() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override
    {
        if (events.empty() || events.back() != "value")
            events.push_back ("value");
    }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    std::vector<std::string> events;
};

// The plug-in's own value tree inside the state the host stores.
inline juce::ValueTree pluginTree (const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return {};
    juce::MemoryBlock decoded;
    decoded.fromBase64Encoding (component->getAllSubText());
    juce::MemoryInputStream input (decoded, false);
    return juce::ValueTree::readFromStream (input);
}

// The instance's state as the host stores it, with settings (the editor's size, the oversampling)
// changed inside the plug-in's own block (the settings node of its value tree), the wrapper's
// trailer kept.
inline juce::MemoryBlock stateWithSettings (juce::AudioPluginInstance& plugin, const juce::NamedValueSet& settings)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = xml->getChildByName ("IComponent");

    juce::MemoryBlock decoded;
    decoded.fromBase64Encoding (component->getAllSubText());
    const auto encoded = zephintest::withSettings (decoded, settings);
    component->deleteAllTextElements();
    component->addTextElement (encoded.toBase64Encoding());

    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    return changed;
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

// The parameter of a string identifier, by the wrapper's id rule (the string's hash, top bit clear).
inline juce::AudioProcessorParameter* parameterWithStringId (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    return parameterWithId (plugin, juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu));
}

using wavfiles::readWav;
using wavfiles::writeWav;

// The module renders `folder`'s input.wav, with `settings` ("id=value ..." in each parameter's
// own units), into the samples of the folder's reference.wav, which zephin-render wrote with
// the same settings keeping the latency (make-linux-reference.sh). The renderer starts the file
// once the controls have glided to their settings; a loaded module cannot be asked whether they
// have, so it idles over a second of silence, far longer than any glide. The tolerance leaves
// room for the rounding of another C library's maths functions.
inline void expectRendersAsTheRenderer (const juce::File& location, const juce::File& folder, const juce::String& settings)
{
    double rate = 0.0, referenceRate = 0.0;
    auto audio = readWav (folder.getChildFile ("input.wav"), &rate);
    const auto reference = readWav (folder.getChildFile ("reference.wav"), &referenceRate);
    ASSERT_EQ (audio.getNumChannels(), 2);
    ASSERT_EQ (reference.getNumChannels(), 2);
    ASSERT_EQ (reference.getNumSamples(), audio.getNumSamples());
    ASSERT_EQ (referenceRate, rate);

    constexpr int block = 512;
    auto plugin = loadVst3 (location, rate, block);
    ASSERT_NE (plugin, nullptr);
    for (const auto& setting : juce::StringArray::fromTokens (settings, " ", ""))
    {
        auto* parameter = parameterWithStringId (*plugin, setting.upToFirstOccurrenceOf ("=", false, false));
        ASSERT_NE (parameter, nullptr) << setting;
        parameter->setValueNotifyingHost (parameter->getValueForText (setting.fromFirstOccurrenceOf ("=", false, false)));
    }

    plugin->prepareToPlay (rate, block);
    offline::idle (*plugin, 2, block, (juce::int64) rate + 1, [] { return false; });
    offline::runInPlace (*plugin, audio, block, 0);
    plugin->releaseResources();

    float largestDifference = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            largestDifference = juce::jmax (largestDifference, std::abs (audio.getSample (channel, i) - reference.getSample (channel, i)));
    std::cout << "largest difference from the renderer: " << largestDifference << "\n";
    EXPECT_LT (largestDifference, 1.0e-5f);
    EXPECT_GT (reference.getMagnitude (0, reference.getNumSamples()), 0.1f);
}
} // namespace vst3checks
