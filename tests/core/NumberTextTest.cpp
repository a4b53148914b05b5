#include <gtest/gtest.h>

#include "ProcessorHelpers.h"
#include "plugin/NumberText.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetLibrary.h"

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace
{
constexpr auto infinity = std::numeric_limits<double>::infinity();
const std::optional<double> noValue;

std::string repeated (char c, size_t count) { return std::string (count, c); }

void expectSameReading (const std::optional<double>& read, const std::optional<double>& expected, const std::string& text)
{
    SCOPED_TRACE ("\"" + text + "\"");
    ASSERT_EQ (read.has_value(), expected.has_value());
    if (! expected)
        return;
    EXPECT_EQ (*read, *expected);
    EXPECT_EQ (std::signbit (*read), std::signbit (*expected));
}

// A text and what it should read as (none for no number).
struct Reading
{
    std::string text;
    std::optional<double> expected;
};

// Each text read by both overloads of the reader, from a view of its bytes and as a juce::String.
template <typename Reader, size_t count>
void expectReadsAlike (Reader&& read, const Reading (&cases)[count])
{
    for (const auto& c : cases)
    {
        expectSameReading (read (std::string_view (c.text)), c.expected, c.text);
        expectSameReading (read (juce::String::fromUTF8 (c.text.data(), (int) c.text.size())), c.expected, c.text);
    }
}

// A saved state of the processor in which one parameter's value is the given one.
juce::MemoryBlock stateWithValue (PluginProcessor& p, const char* id, const juce::var& value)
{
    auto tree = zephintest::decoded (zephintest::savedState (p));
    tree.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}
} // namespace

// What each text reads as: numbers as written, with digits and exponents of any length bounded;
// anything else around or instead of a number is no value.
TEST (NumberText, ReadsDecimalNumbersAndNothingElse)
{
    const auto tiny = std::string ("0.") + repeated ('0', 400) + "1";
    const Reading cases[] {
        // As JUCE and our preset writer write them.
        { "0.5", 0.5 }, { "0.0", 0.0 }, { "100", 100.0 }, { "-12.25", -12.25 }, { "63.7400016784668", 63.7400016784668 },
        { "16.63999938964844", 16.63999938964844 }, { "1e-05", 1.0e-5 }, { "0.30000000000000004", 0.30000000000000004 },
        { "1.7976931348623157e308", std::numeric_limits<double>::max() },
        // Other ways of writing a number.
        { "+3", 3.0 }, { ".5", 0.5 }, { "5.", 5.0 }, { "2.5E+2", 250.0 }, { "007", 7.0 }, { "-0", -0.0 }, { "-0.0e12", -0.0 },
        // Long exponents, with leading zeros or too many digits for any counter.
        { "0000000000000E003005808306754169500103", 0.0 },
        { "1e0000000000000000000002", 100.0 },
        { "-4e-00000000000000000001", -0.4 },
        { "25.1e1000061035156", infinity },
        { "-2E+99999999999", -infinity },
        { "1.5e-1000061035156", 0.0 },
        { "-1.5e-1000061035156", -0.0 },
        { "1e308", 1.0e308 }, { "1e309", infinity }, { "4.9e-324", std::numeric_limits<double>::denorm_min() },
        { "1e-400", 0.0 },
        // Long mantissas: digits past the eighteenth significant one are dropped, as JUCE drops them.
        { "0.333333333333333333333333333333333333", 1.0 / 3.0 },
        { "12345678901234567890123456789", 1.23456789012345678e28 },
        { "1" + repeated ('0', 100000), infinity },
        { "1" + repeated ('0', 300) + ".5", 1.0e300 },
        { tiny, 0.0 },
        { "0." + repeated ('0', 299) + "1e300", 1.0 },
        { repeated ('0', 100000) + "12.5", 12.5 },
        // Words.
        { "inf", infinity }, { "-Infinity", -infinity }, { "+INF", infinity },
        { "nan", noValue }, { "-nan", noValue }, { "NaN", noValue }, { "nan(1)", noValue }, { "infinite", noValue }, { "in", noValue },
        // Signs.
        { "-", noValue }, { "+", noValue }, { "--1", noValue }, { "+-1", noValue }, { "- 1", noValue }, { "1-", noValue },
        // Hexadecimal and other bases, separators, units.
        { "0x10", noValue }, { "0X1p4", noValue }, { "1f", noValue }, { "1,5", noValue }, { "1_000", noValue }, { "12%", noValue },
        { "0.5abc", noValue }, { "loud", noValue },
        // Incomplete numbers.
        { "", noValue }, { ".", noValue }, { "e5", noValue }, { ".e1", noValue }, { "1e", noValue }, { "1e+", noValue },
        { "1e5.5", noValue }, { "1.2.3", noValue }, { "1ee5", noValue },
        // Spaces around a number are no part of it; spaces inside it make it no number.
        { " 0.5", 0.5 }, { "0.5 ", 0.5 }, { "\t\n 0.5\r\n", 0.5 }, { "   ", noValue }, { "0 .5", noValue }, { "1 e5", noValue },
        // Bytes that are no text.
        { "\xfb\xfb" "0.5", noValue },
    };

    expectReadsAlike ([] (const auto& text) { return readNumberText (text); }, cases);
}

// A host's or a user's text for a value reads as JUCE reads it, unit and all, wherever JUCE's
// reader is sound; long exponents are bounded and "nan" is no number.
TEST (NumberText, ReadsTheNumberATextStartsWith)
{
    for (const std::string text : { "-3.5 dB", "12 %", "  7", "+4.25", ".5x", "2e", "2e+ dB", "1.5e3x", "1e-5 s", "0", "0.0",
                                     "inf", "-Infinity dB", "INF", "1.5.5", "12345678901234567890123", "3-4" })
        expectSameReading (readLeadingNumber (std::string_view (text)), juce::String (text).getDoubleValue(), text);

    const Reading cases[] {
        { "1e99999999999", infinity }, { "-2E+99999999999 dB", -infinity }, { "1e-99999999999x", 0.0 },
        { "1" + repeated ('0', 100000) + " dB", infinity },
        { "nan", noValue }, { "-nan", noValue }, { "NaN dB", noValue }, { "abc", noValue }, { "", noValue }, { "- 1", noValue },
        { "e5", noValue }, { ".", noValue }, { "dB 3", noValue }, { "in", noValue }, { "\xfb" "1", noValue },
    };
    expectReadsAlike ([] (const auto& text) { return readLeadingNumber (text); }, cases);
}

// Stored numbers keep what JUCE's conversion gives them; text is read as above.
TEST (NumberText, ReadsStoredNumbersAsTheyAre)
{
    juce::MemoryBlock bytes ("\x01\x02", 2);
    const struct
    {
        const char* what;
        juce::var stored;
        std::optional<double> expected;
    } cases[] {
        { "a double", 12.5, 12.5 },
        { "an infinite double", infinity, infinity },
        { "a NaN double", std::numeric_limits<double>::quiet_NaN(), noValue },
        { "an int", 7, 7.0 },
        { "an int64", (juce::int64) 1 << 40, (double) ((juce::int64) 1 << 40) },
        { "true", true, 1.0 },
        { "false", false, 0.0 },
        { "text", "0.5", 0.5 },
        { "text that is no number", "0.5abc", noValue },
        { "nothing", juce::var(), noValue },
        { "an array", juce::Array<juce::var> { 1.0 }, noValue },
        { "binary data", bytes, noValue },
    };

    for (const auto& c : cases)
        expectSameReading (readStoredNumber (c.stored), c.expected, c.what);
}

// Every number text we have shipped or written reads exactly as JUCE's reader read it: the factory
// presets, and doubles as JUCE writes them into preset attributes and into text copies of states.
TEST (NumberText, ReadsWhatJuceWroteAsJuceReadIt)
{
    int texts = 0;
    for (const auto& preset : PresetLibrary::findFactoryPresets())
    {
        const auto root = PresetLibrary::parsePreset (PresetLibrary::presetText (preset.data, (size_t) preset.size));
        ASSERT_NE (root, nullptr) << preset.name;
        for (const auto* child : root->getChildIterator())
            for (int a = 0; a < child->getNumAttributes(); ++a, ++texts)
            {
                const auto text = child->getAttributeValue (a);
                expectSameReading (readNumberText (text), text.getDoubleValue(), text.toStdString());
            }
    }
    EXPECT_GT (texts, 50);

    std::mt19937 random (36);
    std::uniform_real_distribution<double> plain (-30.0, 100.0);
    for (int i = 0; i < 2000; ++i)
    {
        const auto value = i % 2 == 0 ? plain (random) : (double) (float) plain (random);
        juce::XmlElement element ("Parameter");
        element.setAttribute ("mainID", value);
        const auto attribute = element.getStringAttribute ("mainID");
        const auto varText = juce::var (value).toString();
        expectSameReading (readNumberText (attribute), attribute.getDoubleValue(), attribute.toStdString());
        expectSameReading (readNumberText (varText), varText.getDoubleValue(), varText.toStdString());
    }
}

// The same texts reach the parameters from a saved state (a value that is no number takes the
// default) and from a preset (it leaves the parameter alone).
TEST (NumberText, StatesAndPresetsReadValuesAlike)
{
    constexpr float before = 42.0f, byDefault = 0.0f;
    const struct
    {
        const char* text;
        std::optional<float> expected;
    } cases[] {
        { "12.5", 12.5f },
        { " 33.3 ", 33.3f },
        { "1e1", 10.0f },
        { "250", 100.0f },
        { "inf", 100.0f },
        { "-inf", 0.0f },
        { "25.1e1000061035156", 100.0f },
        { "99999999999999999999999", 100.0f },
        { "0000000000000E003005808306754169500103", 0.0f },
        { "0.5abc", std::nullopt },
        { "0x10", std::nullopt },
        { "loud", std::nullopt },
        { "nan", std::nullopt },
        { "", std::nullopt },
    };

    PluginProcessor processor;
    PresetLibrary library (processor.treeState, processor.variableTree);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.text + "\"");
        zephintest::setPlain (processor, mainID, before);
        const auto state = stateWithValue (processor, mainID, c.text);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_NEAR (zephintest::plain (processor, mainID), c.expected.value_or (byDefault), 1.0e-4f) << "from a state";

        zephintest::setPlain (processor, mainID, before);
        const auto preset = juce::String ("<ZEPHIN><Parameter mainID=\"") + c.text + "\"/></ZEPHIN>";
        library.applyPresetData (preset.toRawUTF8(), (int) preset.getNumBytesAsUTF8());
        EXPECT_NEAR (zephintest::plain (processor, mainID), c.expected.value_or (before), 1.0e-4f) << "from a preset";
    }
}

// Numbers as states store them: doubles, ints and bools, and, in a text copy of a state, their text.
TEST (NumberText, StatesKeepTheirNumbersInEveryForm)
{
    PluginProcessor source;
    zephintest::setPlain (source, inputID, -3.5f);
    zephintest::setPlain (source, mainID, 67.58f);
    zephintest::setPlain (source, punchID, 0.49f);
    zephintest::setPlain (source, bypassID, 1.0f);
    const auto saved = zephintest::savedState (source);

    // A host or a tool that keeps the state as XML gives every value back as text.
    const auto asText = juce::ValueTree::fromXml (zephintest::decoded (saved).toXmlString());
    ASSERT_TRUE (asText.getChildWithProperty ("id", mainID).getProperty ("value").isString());
    juce::MemoryOutputStream textStream;
    asText.writeToStream (textStream);

    for (const auto& block : { saved, textStream.getMemoryBlock() })
    {
        PluginProcessor target;
        target.setStateInformation (block.getData(), (int) block.getSize());
        for (auto* id : zephintest::allIds)
            EXPECT_EQ (zephintest::plain (target, id), zephintest::plain (source, id)) << id;
    }

    const struct
    {
        const char* what;
        juce::var stored;
        float expected;
    } cases[] {
        { "an int", 7, 7.0f },
        { "true", true, 1.0f },
        { "a double", 12.25, 12.25f },
        { "an array", juce::Array<juce::var> { 12.0 }, 0.0f },
    };
    for (const auto& c : cases)
    {
        PluginProcessor target;
        zephintest::setPlain (target, mainID, 42.0f);
        const auto block = stateWithValue (target, mainID, c.stored);
        target.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_NEAR (zephintest::plain (target, mainID), c.expected, 1.0e-4f) << c.what;
    }
}

// A saved state that fuzzing found: its Weight value is text with a long exponent, on which
// JUCE's own reader overflows an int. The text is no number (it has bytes that are no text
// around the digits), so Weight takes its default, and the instance stays usable.
TEST (NumberText, TheLongExponentStateRestoresSafely)
{
    juce::MemoryBlock state;
    ASSERT_TRUE (juce::File (ZEPHIN_FUZZ_SEEDS "/state/long-exponent.state").loadFileAsData (state));

    PluginProcessor processor;
    zephintest::setPlain (processor, bodyID, 42.0f);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (zephintest::plain (processor, bodyID), 0.0f);

    EXPECT_TRUE (zephintest::decoded (zephintest::savedState (processor)).isValid());
}
