/*
 * Checks the parameters a host sees, both through the processor's list and through treeState. The
 * first test walks the list by index against a table of ids, names and ranges, then takes the
 * switch at its end. The other two find parameters by id, set normalised values and convert what
 * was kept back to plain units. Each test builds its own processor, so no value carries over.
 */
#include <gtest/gtest.h>

#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

namespace
{
struct FloatParameterRow
{
    const char* id;
    const char* name;
    float min, max;
};

// Row order is part of the check: row i is compared with entry i of the processor's list.
const FloatParameterRow floatParameters[] {
    { inputID, "Input", -30.0f, 20.0f },   { bodyID, "Weight", 0.0f, 100.0f },
    { mainID, "Ignite", 0.0f, 100.0f },    { punchID, "Punch", 0.0f, 1.0f },
    { outputID, "Output", -30.0f, 20.0f }, { air1ID, "Air", 0.0f, 10.0f },
    { clipDrive1ID, "Heat", 0.0f, 30.0f },
};

juce::RangedAudioParameter& parameter (PluginProcessor& p, const char* id)
{
    auto* found = p.treeState.getParameter (id);
    EXPECT_NE (found, nullptr) << id;
    return *found;
}
} // namespace

TEST (Parameters, HostSeesTheEightParametersInOrderWithTheirSettings)
{
    PluginProcessor processor;
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), 8);

    for (size_t i = 0; i < std::size (floatParameters); ++i)
    {
        const auto& row = floatParameters[i];
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (list[(int) i]);
        ASSERT_NE (p, nullptr) << row.id;
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_FLOAT_EQ (p->range.start, row.min);
        EXPECT_FLOAT_EQ (p->range.end, row.max);
        EXPECT_FLOAT_EQ (p->range.interval, 0.01f);
        EXPECT_FLOAT_EQ (p->range.skew, 1.0f);
        EXPECT_EQ (p->get(), 0.0f);
        // The default comes normalised, so it is converted back first: for Input it is 0.6, since
        // -30 + 0.6 * 50 = 0.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()), 0.0f);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (p->getCurrentValueAsText(), "0.00");
    }

    // The seven float rows take indices 0 to 6, which leaves 7 for the switch.
    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (list[7]);
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getParameterID(), bypassID);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_FALSE (bypass->get());
    EXPECT_EQ (bypass->getCurrentValueAsText(), "Off");
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (bypass)->getText (1.0f, 100), "On");
}

TEST (Parameters, ValuesSnapToHundredthsAndClampToTheRange)
{
    PluginProcessor processor;
    struct Case { const char* id; const char* typed; float expected; };
    const Case cases[] {
        { air1ID, "7.129", 7.13f },
        { inputID, "-40", -30.0f },
        { outputID, "25", 20.0f },
        { punchID, "1", 1.0f },
        { bodyID, "33.333", 33.33f },
        { clipDrive1ID, "not a number", 0.0f },
    };
    for (const auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        // The typed text becomes a normalised value, snapped and clamped on the way: 7.129 is
        // nearest to 713 steps of 0.01, giving 7.13, and -40 ends at the minimum, -30. Text
        // without a number counts as 0.
        p.setValueNotifyingHost (p.getValueForText (c.typed));
        EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), c.expected, 1.0e-4f) << c.id << " <- " << c.typed;
    }
    // These read what the loop left behind: Punch at 1 and Input at its minimum.
    EXPECT_EQ (parameter (processor, punchID).getCurrentValueAsText(), "1.00");
    EXPECT_EQ (parameter (processor, inputID).getCurrentValueAsText(), "-30.00");
}

TEST (Parameters, NormalisedValuesMapLinearly)
{
    PluginProcessor processor;
    auto& input = parameter (processor, inputID);
    input.setValueNotifyingHost (0.6f);
    EXPECT_FLOAT_EQ (input.convertFrom0to1 (input.getValue()), 0.0f);

    auto& heat = parameter (processor, clipDrive1ID);
    heat.setValueNotifyingHost (0.5f);
    EXPECT_FLOAT_EQ (heat.convertFrom0to1 (heat.getValue()), 15.0f);
}
