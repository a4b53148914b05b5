/*
 * Tests how a processor's saved state comes back, whether the block is whole, incomplete or
 * damaged. A case takes bytes from savedState or writes them by hand with encode, may alter them
 * as a decoded value tree, and passes them through restore into a processor. It then compares
 * plain parameter values, the variableTree settings or a second save with what went in. Cases on
 * the StateTest fixture start from a processor filled with known values, the others from fresh
 * ones, and no state is shared between cases.
 */
#include <gtest/gtest.h>

#include "plugin/ParameterIds.h"
#include "ProcessorHelpers.h"
#include "plugin/PluginProcessor.h"

#include <limits>
#include <random>

namespace
{
using zephintest::allIds;
using zephintest::decoded;
using zephintest::plain;
using zephintest::savedState;

void restore (PluginProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// A block from its bytes, written out in the binary value-tree encoding.
juce::MemoryBlock encode (std::initializer_list<int> bytes)
{
    juce::MemoryBlock block;
    // Takes the first byte of each int in memory, which is its value on a little-endian machine,
    // so entries must lie between 0 and 255.
    for (auto b : bytes)
        block.append (&b, 1);
    return block;
}

constexpr auto set = zephintest::setPlain;

// A processor with every parameter away from its default and both settings written.
struct StateTest : ::testing::Test
{
    PluginProcessor source;

    void SetUp() override
    {
        // Each value here differs from 0, which is what a fresh processor saves, so a parameter
        // lost on the way shows up as a mismatch.
        set (source, inputID, -3.5f);
        set (source, bodyID, 56.04f);
        set (source, mainID, 67.58f);
        set (source, punchID, 0.49f);
        set (source, outputID, 2.25f);
        set (source, air1ID, 5.72f);
        set (source, clipDrive1ID, 17.43f);
        set (source, bypassID, 1.0f);
        // The null undo manager keeps these writes out of the undo history.
        source.variableTree.setProperty ("presetFolder", "/presets", nullptr);
        source.variableTree.setProperty ("currentPreset", "MIX FINISHER", nullptr);
    }

    // Keyed by id, so one comparison of two maps covers all the listed parameters and a failure
    // names the one that differs.
    static std::map<juce::String, float> values (PluginProcessor& p)
    {
        std::map<juce::String, float> result;
        for (auto* id : allIds)
            result[id] = plain (p, id);
        return result;
    }
};
} // namespace

TEST (State, FreshSaveHoldsEightDefaultParametersThenTheDefaultSettings)
{
    PluginProcessor processor;
    const auto tree = decoded (savedState (processor));

    ASSERT_EQ (tree.getType().toString(), "PARAMETERS");
    EXPECT_EQ (tree.getNumProperties(), 0);
    // Eight parameters and one settings node. The check must stop the test here, since the code
    // below reads children 0 to 8 by index.
    ASSERT_EQ (tree.getNumChildren(), 9);
    for (int i = 0; i < 8; ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        EXPECT_EQ (child.getProperty ("value"), juce::var (0.0));
        // A juce::var holding the int 0 also equals 0.0, so the type is checked separately.
        EXPECT_TRUE (child.getProperty ("value").isDouble());
    }

    const auto variables = tree.getChild (8);
    EXPECT_EQ (variables.getType().toString(), "Variables");
    EXPECT_EQ (variables.getNumProperties(), 0);
    ASSERT_EQ (variables.getNumChildren(), 2);
    const auto folder = variables.getChild (0);
    EXPECT_EQ (folder.getType().toString(), "Parameter");
    // Pins the order of the properties as well as their names, since the order is part of the
    // saved bytes.
    EXPECT_EQ (folder.getPropertyName (0).toString(), "id");
    EXPECT_EQ (folder.getProperty ("id").toString(), "presetFolder");
    EXPECT_EQ (folder.getProperty ("value").toString(), "");
    const auto size = variables.getChild (1);
    EXPECT_EQ (size.getProperty ("id").toString(), "size");
    EXPECT_TRUE (size.getProperty ("value").isInt());
    EXPECT_EQ ((int) size.getProperty ("value"), 2);
}

TEST_F (StateTest, RestoresEveryParameterAndTheSettingsIntoAnotherInstance)
{
    const auto block = savedState (source);
    PluginProcessor copy;
    restore (copy, block);

    EXPECT_EQ (values (copy), values (source));
    EXPECT_EQ (copy.variableTree.getProperty ("presetFolder").toString(), "/presets");
    EXPECT_EQ (copy.variableTree.getProperty ("currentPreset").toString(), "MIX FINISHER");

    // The restored settings node is the live one: later writes reach the next save.
    copy.variableTree.setProperty ("currentPreset", "HOT TAPE", nullptr);
    const auto saved = decoded (savedState (copy));
    EXPECT_EQ (saved.getChild (saved.getNumChildren() - 1).getProperty ("currentPreset").toString(), "HOT TAPE");
    // Value trees compare equal only when they refer to the same node. The first child called
    // Variables being also the last one shows that the restore left no second settings node.
    EXPECT_EQ (saved.getChildWithName ("Variables"), saved.getChild (saved.getNumChildren() - 1));
}

TEST_F (StateTest, SaveRestoreSaveGivesIdenticalBytes)
{
    const auto first = savedState (source);
    PluginProcessor copy;
    restore (copy, first);
    const auto second = savedState (copy);
    EXPECT_EQ (first, second);
    // The second restore goes into an instance that already holds this state, so it also shows
    // that repeated restores add nothing to the tree.
    restore (copy, second);
    EXPECT_EQ (savedState (copy), first);
}

TEST_F (StateTest, BlocksWithoutATreeChangeNothing)
{
    const auto before = savedState (source);
    // The length of 11 is given explicitly because the literal starts with a zero byte: that byte
    // plus the ten letters. A tree begins with its type name ended by a zero, so a leading zero
    // means an empty name and no tree.
    const std::vector<juce::MemoryBlock> blocks {
        juce::MemoryBlock(),
        juce::MemoryBlock (64, true),
        juce::MemoryBlock ("\0PARAMETERS", 11),
    };
    for (const auto& block : blocks)
    {
        restore (source, block);
        EXPECT_EQ (savedState (source), before) << block.getSize() << " bytes";
    }
    source.setStateInformation (nullptr, 0);
    EXPECT_EQ (savedState (source), before);
}

TEST_F (StateTest, MissingParameterTakesItsDefaultAndMissingSettingsStay)
{
    auto tree = decoded (savedState (source));
    tree.removeChild (tree.getChildWithProperty ("id", clipDrive1ID), nullptr);
    tree.removeChild (tree.getChildWithName ("Variables"), nullptr);
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);

    PluginProcessor target;
    target.variableTree.setProperty ("currentPreset", "HOT AIR", nullptr);
    // Differs from both the source's 17.43 and the default 0, so the expected 0 proves that the
    // target's earlier value was reset and not just left alone.
    set (target, clipDrive1ID, 12.0f);
    restore (target, stream.getMemoryBlock());

    auto expected = values (source);
    expected[clipDrive1ID] = 0.0f;
    EXPECT_EQ (values (target), expected);
    EXPECT_EQ (target.variableTree.getProperty ("currentPreset").toString(), "HOT AIR");
}

// Values no range can clamp fall back to the default; values beyond the range are clamped.
TEST_F (StateTest, NotANumberTakesTheDefaultAndInfinityIsClamped)
{
    auto tree = decoded (savedState (source));
    tree.getChildWithProperty ("id", clipDrive1ID).setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
    // A string is stored here instead of a double, so this covers a value that becomes
    // not-a-number only when the text is converted.
    tree.getChildWithProperty ("id", bodyID).setProperty ("value", "nan", nullptr);
    tree.getChildWithProperty ("id", mainID).setProperty ("value", std::numeric_limits<double>::infinity(), nullptr);
    // The parameter state finds a parameter's child by its id, whatever the child's type.
    auto renamed = tree.getChildWithProperty ("id", punchID);
    // The handle keeps the node alive after its removal, so its properties can still be copied
    // below.
    tree.removeChild (renamed, nullptr);
    juce::ValueTree other ("RAM");
    other.copyPropertiesFrom (renamed, nullptr);
    other.setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
    tree.addChild (other, 0, nullptr);
    // A child whose id is not a number names no parameter, and JUCE must never print it.
    juce::ValueTree nameless ("PARAM");
    nameless.setProperty ("id", std::numeric_limits<double>::quiet_NaN(), nullptr);
    nameless.setProperty ("value", 1.0, nullptr);
    tree.addChild (nameless, 0, nullptr);
    tree.getChildWithName ("Variables").setProperty ("presetFolder", std::numeric_limits<double>::quiet_NaN(), nullptr);
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);

    PluginProcessor target;
    restore (target, stream.getMemoryBlock());
    auto expected = values (source);
    expected[clipDrive1ID] = 0.0f;
    expected[bodyID] = 0.0f;
    // Infinity ends at the top of the range, 100, while the not-a-number values end at the default
    // 0.
    expected[mainID] = 100.0f;
    expected[punchID] = 0.0f;
    EXPECT_EQ (values (target), expected);
    // Only the unusable setting is dropped; its neighbour currentPreset still arrives.
    EXPECT_FALSE (target.variableTree.hasProperty ("presetFolder"));
    EXPECT_EQ (target.variableTree.getProperty ("currentPreset").toString(), "MIX FINISHER");
}

TEST_F (StateTest, EveryRestoreClearsTheUndoHistory)
{
    PluginProcessor target;
    // Parameter changes reach the tree, and with it the undo history, when it is flushed.
    target.undoManager.beginNewTransaction();
    set (target, mainID, 40.0f);
    target.treeState.copyState();
    target.undoManager.beginNewTransaction();
    set (target, mainID, 50.0f);
    target.treeState.copyState();
    // Without this check the expectations after the restore would also pass if no history had ever
    // been recorded.
    ASSERT_TRUE (target.undoManager.canUndo());

    restore (target, savedState (source));
    EXPECT_FALSE (target.undoManager.canUndo());
    EXPECT_FALSE (target.undoManager.canRedo());
}

// Damaged blocks: whatever is read becomes the state, everything else takes its default,
// and the instance keeps working: a later save decodes and every value is in range.
TEST_F (StateTest, DamagedBlocksNeverCrashAndLeaveAUsableState)
{
    const auto good = savedState (source);
    std::vector<juce::MemoryBlock> damaged;
    // Cuts the good block after 1, 8, 15 and so on bytes, always short of its full length.
    for (size_t length = 1; length < good.getSize(); length += 7)
        damaged.emplace_back (good.getData(), length);

    // A fixed seed gives the same blocks on every run, so a failure can be repeated.
    std::mt19937 random (20261212);
    for (int i = 0; i < 200; ++i)
    {
        juce::MemoryBlock block (1 + random() % 400);
        for (size_t b = 0; b < block.getSize(); ++b)
            block[b] = (char) random();
        damaged.push_back (block);

        auto flipped = good;
        // Overwrites up to four bytes; a position may be drawn twice or receive the value it
        // already had.
        for (int f = 0; f < 4; ++f)
            flipped[random() % flipped.getSize()] = (char) random();
        damaged.push_back (flipped);
    }

    for (const auto& block : damaged)
    {
        PluginProcessor target;
        restore (target, block);
        const auto tree = decoded (savedState (target));
        ASSERT_TRUE (tree.isValid());
        for (auto* parameter : target.getParameters())
        {
            const auto value = parameter->getValue();
            // Written as two comparisons so that not-a-number fails too, since both are false for
            // it.
            ASSERT_TRUE (value >= 0.0f && value <= 1.0f);
        }
    }
}

// Counts and sizes far beyond the block's length must not be trusted: they would have the
// reader reserve gigabytes or recurse without end.
TEST (State, ImplausibleCountsEndTheTreeWhereTheyStand)
{
    // Reads as type P, no properties, then a count stored in four little-endian bytes, 0x7fffffff
    // children, with nothing after it.
    const auto hugeChildCount = encode ({ 'P', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f });
    // One property v, whose value claims 0x7fffffff bytes of binary data although only a few
    // follow.
    const auto hugeBinaryValue = encode ({ 'P', 0, 1, 1, 'v', 0, 4, 0xff, 0xff, 0xff, 0x7f, 8, 1, 2, 0 });
    // Here the value's own size, 2, is plausible; it is the array's element count inside it that
    // is huge.
    const auto hugeArray = encode ({ 'P', 0, 1, 1, 'v', 0, 1, 2, 7, 4, 0xff, 0xff, 0xff, 0x7f, 0 });

    std::vector<juce::MemoryBlock> blocks { hugeChildCount, hugeBinaryValue, hugeArray };
    juce::MemoryBlock deep;
    // Each five-byte step is a node T with no properties and one child, so the block nests 100000
    // levels in 500000 bytes.
    for (int level = 0; level < 100000; ++level)
        deep.append ("T\0\0\1\1", 5);
    blocks.push_back (deep);

    for (const auto& block : blocks)
    {
        PluginProcessor target;
        restore (target, block);
        const auto tree = decoded (savedState (target));
        // The root's type precedes the implausible part, so it must survive the restore and the
        // next save.
        EXPECT_EQ (tree.getType().toString(), juce::String (block[0] == 'T' ? "T" : "P"));
    }
}

// JUCE writes a name that is not well-formed UTF-8 with the wrong length, so a save of such a
// tree would not read back: the name counts as damage, and what came before it is restored and
// saved soundly.
TEST (State, ANameThatIsNotWellFormedUtf8EndsTheTreeWhereItStands)
{
    // PARAMETERS with no properties and two children. The first is complete: id mainID and the
    // double 0x4044000000000000, which is 40. The second stops where its only property's name is
    // due.
    const std::initializer_list<int> prefix { 'P', 'A', 'R', 'A', 'M', 'E', 'T', 'E', 'R', 'S', 0, 0, 1, 2,
                                              'P', 'A', 'R', 'A', 'M', 0, 1, 2,
                                              'i', 'd', 0, 1, 8, 5, 'm', 'a', 'i', 'n', 'I', 'D', 0,
                                              'v', 'a', 'l', 'u', 'e', 0, 1, 9, 4, 0, 0, 0, 0, 0, 0, 0x44, 0x40, 0,
                                              'P', 'A', 'R', 'A', 'M', 0, 1, 1 };
    // The last entry encodes U+D800, which UTF-8 does not allow.
    const std::initializer_list<int> names[] { { 'Q', 0x80, 'P' },       // a lone continuation byte
                                               { 'Q', 0xc1, 0xab, 'P' }, // an overlong 'k'
                                               { 'Q', 0xed, 0xa0, 0x80 } }; // a surrogate
    for (const auto& name : names)
    {
        auto block = encode (prefix);
        block.append (encode (name).getData(), name.size());
        // Ends the name and adds a double of 40 and a child count of 0, so the name is the only
        // thing wrong with the block.
        const auto rest = encode ({ 0, 1, 9, 4, 0, 0, 0, 0, 0, 0, 0x44, 0x40, 0 });
        block.append (rest.getData(), rest.getSize());

        PluginProcessor target;
        restore (target, block);
        // A fresh processor has 0 here, so 40 can only have come from the child before the bad
        // name.
        ASSERT_EQ (plain (target, mainID), 40.0f);

        PluginProcessor again;
        restore (again, savedState (target));
        EXPECT_EQ (plain (again, mainID), 40.0f);
        // Equal counts show that the save made after the damage reads back without losing
        // children.
        EXPECT_EQ (decoded (savedState (again)).getNumChildren(), decoded (savedState (target)).getNumChildren());
    }
}
