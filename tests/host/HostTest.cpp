#include "Vst3Checks.h"

namespace
{
const auto vst3Bundle = vst3checks::bundleUnderTest ("ZEPHIN_VST3_BUNDLE", ZEPHIN_VST3_BUNDLE);
const auto lv2Bundle = vst3checks::bundleUnderTest ("ZEPHIN_LV2_BUNDLE", ZEPHIN_LV2_BUNDLE);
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
