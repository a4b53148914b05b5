/*
 * Saves and reads presets through a PresetLibrary bound to a real processor, inside a temporary
 * home folder made for each test. The saving tests put known values into the parameters, write a
 * file and compare its bytes, text or name with a fixed expectation. The reading tests first move
 * the parameters away from their defaults, load a text, and then compare the full set of values,
 * so that a parameter changed by mistake shows up as well as one left out. Reading is tried both
 * from a file and from memory, and both routes must agree. The last tests cover which texts count
 * as listed presets and how the preset folder is chosen and filled.
 */
#include "PresetTestSupport.h"

#include "presets/PresetLibrary.h"

#include <iterator>

namespace
{
// The library works on the state of the base class's processor. Base members are built first and
// destroyed last, so home and processor outlive the library that refers to them.
struct Library : PresetTest
{
    PresetLibrary library { processor.treeState, processor.variableTree };

    // A work folder beside the preset folder, not in it, so files written here do not disturb
    // tests that look at the preset folder. It is created on demand, and repeated calls give the
    // same folder.
    juce::File scratch() const
    {
        const auto folder = home.documents().getChildFile ("Scratch");
        folder.createDirectory();
        return folder;
    }

    // A second call with the same name replaces the earlier text, which lets a loop reuse one file
    // for all its cases.
    juce::File writeFile (const juce::String& name, const juce::String& text) const
    {
        const auto file = scratch().getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    // Reads the value back from a real saved file, parsed as XML, and returns the attribute's text
    // unconverted, so that the exact digits can be compared. The first child carrying the id wins;
    // without one the result is an empty string.
    juce::String savedText (const char* id)
    {
        const auto root = juce::parseXML (library.savePreset (scratch().getChildFile ("Values")));
        for (auto* child : root->getChildIterator())
            if (child->hasAttribute (id))
                return child->getStringAttribute (id);
        return {};
    }
};

// Holds the five values that differ between the factory presets. Input, output and bypass are zero
// in each of them and are filled in by valuesOf.
struct FactoryValues
{
    const char* name;
    float body, main, punch, air, heat;
};

// The factory presets in name order, with the values they were made from.
const FactoryValues factoryValues[] {
    { "BOOST DETAILS", 16.64f, 63.74f, 0.0f, 3.29f, 0.0f },
    { "CLEAN BOOST", 0.0f, 60.53f, 0.0f, 0.0f, 0.0f },
    { "HOT AIR", 0.0f, 0.0f, 0.0f, 8.58f, 18.57f },
    { "HOT TAPE", 49.45f, 0.0f, 0.0f, 3.35f, 24.77f },
    { "MAGIC TOUCH", 15.68f, 27.84f, 0.0f, 1.54f, 15.13f },
    { "MIX FINISHER", 56.04f, 67.58f, 0.0f, 5.72f, 17.43f },
    { "PUNCHY DRUMS", 25.11f, 49.58f, 0.49f, 2.53f, 22.19f },
    { "PUNCHY SNARE", 50.19f, 0.0f, 0.66f, 2.07f, 19.28f },
    { "TAPE SMILE", 69.89f, 21.23f, 0.0f, 7.0f, 22.39f },
    { "WARM MASTER", 38.21f, 49.85f, 0.0f, 3.98f, 5.1f },
};

// Names all eight parameters, so that setAll leaves nothing over from an earlier preset. CLEAN
// BOOST, for example, becomes mainID 60.53 and zero for the other seven; heat goes to
// clipDrive1ID.
Values valuesOf (const FactoryValues& preset)
{
    return { { inputID, 0.0f }, { bodyID, preset.body }, { mainID, preset.main }, { punchID, preset.punch },
             { outputID, 0.0f }, { air1ID, preset.air }, { clipDrive1ID, preset.heat }, { bypassID, 0.0f } };
}
} // namespace

TEST_F (Library, WriterReproducesEachFactoryPresetByteForByte)
{
    const auto factory = PresetLibrary::findFactoryPresets();
    // The loop below uses one index for both lists, so a differing count has to stop the test
    // here.
    ASSERT_EQ (factory.size(), std::size (factoryValues));

    for (size_t i = 0; i < factory.size(); ++i)
    {
        // Pairs by position: the library must return its presets in the same name order as the
        // table.
        const auto& expected = factoryValues[i];
        SCOPED_TRACE (expected.name);
        EXPECT_EQ (factory[i].name, expected.name);
        EXPECT_TRUE (factory[i].isFactory);
        EXPECT_FALSE (factory[i].isInit);
        EXPECT_TRUE (factory[i].path.isEmpty());

        // Moves the parameters first, so that a value setAll fails to set cannot pass by being
        // left at its default.
        setAwayFromDefaults();
        setAll (valuesOf (expected));
        juce::MemoryBlock written;
        ASSERT_TRUE (library.savePreset (scratch().getChildFile (expected.name)).loadFileAsData (written));
        // Compares raw bytes, not parsed values, so digits, line ends and the order of parameters
        // all count.
        EXPECT_EQ (written, juce::MemoryBlock (factory[i].data, (size_t) factory[i].size));
    }
}

TEST_F (Library, DocumentHasDeclarationEmptyLineAndOneParameterLinePerParameterWithCrLf)
{
    // CLEAN BOOST has a single value that is not zero, and 60.53 has no exact float: the file
    // shows the nearest one, 60.52999877929688.
    setAll (valuesOf (factoryValues[1]));
    const juce::String expected ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "\r\n"
                                 "<ZEPHIN>\r\n"
                                 "  <Parameter inputID=\"0.0\"/>\r\n"
                                 "  <Parameter bodyID=\"0.0\"/>\r\n"
                                 "  <Parameter mainID=\"60.52999877929688\"/>\r\n"
                                 "  <Parameter punchID=\"0.0\"/>\r\n"
                                 "  <Parameter outputID=\"0.0\"/>\r\n"
                                 "  <Parameter air1ID=\"0.0\"/>\r\n"
                                 "  <Parameter clipDrive1ID=\"0.0\"/>\r\n"
                                 "  <Parameter bypassID=\"0.0\"/>\r\n"
                                 "</ZEPHIN>\r\n");
    const auto file = library.savePreset (scratch().getChildFile ("CLEAN BOOST"));
    EXPECT_EQ (file.loadFileAsString(), expected);
    // The byte count also catches what reading as a string can hide, such as a byte order mark.
    // The twelve lines hold 297 characters and 24 bytes of line ends, 321 in all.
    EXPECT_EQ (file.getSize(), 321);
}

TEST_F (Library, ValuesAreWrittenWithFourDecimalsInSinglePrecision)
{
    // The value is rounded to four decimals, stored as a float, and that float is written with up
    // to 16 significant digits. So 12.34567 becomes 12.3457, whose nearest float reads
    // 12.34570026397705. A tiny negative value rounds to zero and must lose its sign: "0.0", not
    // "-0.0".
    const struct
    {
        const char* id;
        float value;
        const char* text;
    } cases[] {
        { bodyID, 0.000004f, "0.0" },
        { inputID, -0.000004f, "0.0" },
        { bodyID, 12.34567f, "12.34570026397705" },
        { bodyID, 16.64f, "16.63999938964844" },
        { air1ID, 7.0f, "7.0" },
        { punchID, 0.49f, "0.4900000095367432" },
        { clipDrive1ID, 5.1f, "5.099999904632568" },
        { inputID, -3.5f, "-3.5" },
        { bypassID, 1.0f, "1.0" },
    };

    for (const auto& c : cases)
    {
        // An ordinary set would snap 12.34567 to 12.35 before the writer saw it, and the rounding
        // to four decimals would go untested.
        setRaw (c.id, c.value);
        EXPECT_EQ (savedText (c.id), c.text) << c.id << " " << c.value;
    }
}

TEST_F (Library, SavedFileAlwaysHasTheExtensionXml)
{
    // What follows the last dot is taken as an extension and replaced, whatever it is: "My.Preset"
    // becomes "My.xml". An upper-case extension comes out in lower case.
    const struct
    {
        const char* given;
        const char* written;
    } cases[] {
        { "Bright", "Bright.xml" },
        { "Bright.old", "Bright.xml" },
        { "My.Preset", "My.xml" },
        { "Warm.XML", "Warm.xml" },
        { "Warm.xml", "Warm.xml" },
        // A name is never taken for a path: this one would otherwise land in a home folder.
        { "~Warm", "~Warm.xml" },
    };

    for (const auto& c : cases)
    {
        // Each case has its own folder, because several of them end in the same file name and the
        // count below expects a single entry. The prefix "case " also keeps the folder for "~Warm"
        // from starting with a tilde, which JUCE would read as a home path.
        const auto folder = scratch().getChildFile (juce::String ("case ") + c.given);
        folder.createDirectory();
        const auto expected = TemporaryHome::inFolder (folder, c.written);

        EXPECT_EQ (library.savePreset (TemporaryHome::inFolder (folder, c.given)), expected) << c.given;
        EXPECT_TRUE (expected.existsAsFile()) << c.given;
        // One entry means that neither a file under the given name nor a temporary file stays
        // beside the preset.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << c.given;
    }
}

TEST_F (Library, SavingReplacesAFileAndAFailedWriteGivesNoFile)
{
    // The old content is no preset, so the file can only pass as a listed one below if it was
    // really replaced.
    const auto existing = writeFile ("Warm.xml", "old");
    setAwayFromDefaults();
    EXPECT_EQ (library.savePreset (existing), existing);
    EXPECT_TRUE (PresetLibrary::isListedPreset (existing.loadFileAsString()));

    const auto inMissingFolder = scratch().getChildFile ("Missing").getChildFile ("Warm");
    // Failure is reported as an empty juce::File, which callers can tell from the path they asked
    // for. Saving does not create the missing parent folder.
    EXPECT_EQ (library.savePreset (inMissingFolder), juce::File());
    EXPECT_FALSE (inMissingFolder.getParentDirectory().exists());
    EXPECT_EQ (library.savePreset (juce::File()), juce::File());
}

TEST_F (Library, ReadingAppliesNamedValuesOnTopOfTheCurrentOnes)
{
    const auto full = presetText ("ZEPHIN", { { inputID, "1.0" }, { bodyID, "2.0" }, { mainID, "3.0" }, { punchID, "0.4" },
                                              { outputID, "5.0" }, { air1ID, "6.0" }, { clipDrive1ID, "7.0" }, { bypassID, "0.0" } });
    // Each case lists only the parameters expected to change. Numbers are clamped and snapped: 250
    // for mainID gives 100, and 12.344 gives 12.34. Huge exponents must end at a limit or at zero:
    // "-4e-00000000000000000001" is -0.4, which mainID's range raises to 0. The truncated document
    // has lost its closing root tag, and none of the values before the cut may be applied.
    const struct
    {
        const char* what;
        juce::String text;
        Values changes;
    } cases[] {
        { "a document naming only mainID", presetText ("ZEPHIN", { { mainID, "42.0" } }), { { mainID, 42.0f } } },
        { "values beyond the range", presetText ("ZEPHIN", { { mainID, "250" }, { inputID, "-99" } }), { { mainID, 100.0f }, { inputID, -30.0f } } },
        { "a value between steps", presetText ("ZEPHIN", { { mainID, "12.344" } }), { { mainID, 12.34f } } },
        { "the root tag in lower case", presetText ("zephin", { { bodyID, "12.5" } }), { { bodyID, 12.5f } } },
        { "another root tag", presetText ("ZEPHYR", { { bodyID, "12.5" } }), {} },
        { "an unknown attribute", "<ZEPHIN><Parameter colour=\"3\" air1ID=\"2.5\"/></ZEPHIN>", { { air1ID, 2.5f } } },
        { "another tag name", "<ZEPHIN><Knob clipDrive1ID=\"11.0\"/></ZEPHIN>", { { clipDrive1ID, 11.0f } } },
        { "an id given twice", presetText ("ZEPHIN", { { punchID, "0.2" }, { punchID, "0.7" } }), { { punchID, 0.7f } } },
        { "text that is no number", presetText ("ZEPHIN", { { outputID, "loud" }, { mainID, "12.5 dB" } }), {} },
        { "not a number", presetText ("ZEPHIN", { { outputID, "nan" }, { bodyID, "1.0" } }), { { bodyID, 1.0f } } },
        { "exponents of any length", presetText ("ZEPHIN", { { bodyID, "25.1e1000061035156" }, { mainID, "-4e-00000000000000000001" },
                                                             { inputID, "-2E+99999999999" }, { outputID, "1.5e-1000061035156" } }),
          { { bodyID, 100.0f }, { mainID, 0.0f }, { inputID, -30.0f }, { outputID, 0.0f } } },
        { "the switch", presetText ("ZEPHIN", { { bypassID, "0.0" } }), { { bypassID, 0.0f } } },
        { "an empty text", "", {} },
        { "a truncated document", full.substring (0, 150), {} },
        { "a text that is no XML", "ZEPHIN mainID=42", {} },
    };

    for (const auto& c : cases)
    {
        // Starts from the values set before loading, since parameters the text does not name must
        // keep them.
        auto expected = awayFromDefaults();
        for (const auto& [id, value] : c.changes)
            expected[id] = value;

        SCOPED_TRACE (c.what);
        setAwayFromDefaults();
        library.loadPresetFile (writeFile ("Case.xml", c.text).getFullPathName());
        expectValues (getAll(), expected);

        // Resets again before the second route; otherwise values left by the file would hide a
        // failure to apply the bytes.
        setAwayFromDefaults();
        const auto bytes = c.text.toStdString();
        // The length is passed separately and leaves out the terminating zero. The empty text thus
        // arrives as a valid pointer with length 0, unlike the null pointer tried in a later test.
        library.applyPresetData (bytes.data(), (int) bytes.size());
        expectValues (getAll(), expected);
    }
}

// Texts on which the XML parser loops without end or reads past the end (as fuzzing found) are
// no preset: neither applied nor listed, and never parsed. Instructions before the document
// element, and complete character references, are read as before.
TEST_F (Library, TextsTheXmlParserCannotReadAreNoPreset)
{
    const auto text = presetText ("ZEPHIN", { { mainID, "42.0" } }).toStdString();
    const auto rootStart = text.find ("<ZEPHIN>");
    // The root tag takes eight characters, so this position lies two characters past its end,
    // within the root element.
    const auto insideRoot = rootStart + 10;
    const auto withInsideRoot = [&] (const std::string& insert) { return text.substr (0, insideRoot) + insert + text.substr (insideRoot); };
    // The damage falls into groups: bytes that are not valid UTF-8, a zero byte, instructions
    // inside or after the root element, and character references that are cut off, malformed or
    // out of range, one of them hidden in an entity. The string with the zero byte needs its
    // explicit length 4, or it would end at that byte.
    const std::string damaged[] {
        text.substr (0, 60) + "\xff\xfe" + text.substr (60),
        text + "<?xm\xff\xff\xff\xff\xff\xff\xff\xffn=\"1.0\"?>",
        "\xc3" + text,
        withInsideRoot (std::string ("\r\n\0\xff", 4)),
        withInsideRoot ("<?xml version=\"1.0\"?>\r\nbodyID=\"25.1\""),
        withInsideRoot ("<?x?>"),
        withInsideRoot ("\xc0\xbc?x?>b"), // an overlong "<"
        text.substr (0, insideRoot) + "&#x",
        text.substr (0, insideRoot) + "<Parameter bodyID=\"&#x3",
        withInsideRoot ("&<b>&#x41;"),
        withInsideRoot ("<Parameter bodyID=\"6&#111hh;\"/>"),
        withInsideRoot ("<Parameter bodyID=\"6&#x110000;\"/>"),
        text.substr (0, rootStart) + "<!DOCTYPE ZEPHIN [<!ENTITY e \"<b>&#x\">]>" + withInsideRoot ("&e;").substr (rootStart),
    };

    // The counterpart to the damaged texts, so that the refusal does not grow too broad.
    // &#X10FFFF; is the last Unicode code point and must be read, while &#x110000; above is one
    // past it and must not.
    for (const auto& readable : { text.substr (0, rootStart) + "<?editor colour=\"1\"?>\r\n" + text.substr (rootStart),
                                  withInsideRoot ("&#x41;&#65;&#X10FFFF;&amp;") })
    {
        setAwayFromDefaults();
        library.applyPresetData (readable.data(), (int) readable.size());
        EXPECT_EQ (getAll().at (mainID), 42.0f) << readable;
    }

    for (const auto& bytes : damaged)
    {
        setAwayFromDefaults();
        const auto file = scratch().getChildFile ("Damaged.xml");
        // Written as raw data because a conversion to text could alter the invalid bytes or stop
        // at the zero byte.
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        library.loadPresetFile (file.getFullPathName());
        library.applyPresetData (bytes.data(), (int) bytes.size());
        // One check serves both routes, as neither may change a value.
        expectValues (getAll(), awayFromDefaults());
        EXPECT_EQ (PresetLibrary::readPresetText (file), "");
    }
}

TEST_F (Library, PathsThatNameNoFileChangeNothing)
{
    const auto document = presetText ("ZEPHIN", { { mainID, "42.0" } });
    writeFile ("Relative.xml", document);
    // A folder whose name looks like a preset file: the extension alone must not be enough.
    const auto directory = scratch().getChildFile ("Folder.xml");
    directory.createDirectory();

    // A relative path would depend on the host's working directory.
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    // From here "Relative.xml" does name an existing, valid preset, so the values stay unchanged
    // only if relative paths are refused.
    scratch().setAsCurrentWorkingDirectory();

    for (const auto& path : { juce::String(), juce::String ("Relative.xml"), directory.getFullPathName(),
                              scratch().getChildFile ("Missing.xml").getFullPathName() })
    {
        setAwayFromDefaults();
        library.loadPresetFile (path);
        expectValues (getAll(), awayFromDefaults());
    }
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    workingDirectory.setAsCurrentWorkingDirectory();
    library.applyPresetData (nullptr, 0);
    expectValues (getAll(), awayFromDefaults());
}

TEST_F (Library, ListedPresetsNeedTheRootTagExactly)
{
    EXPECT_TRUE (PresetLibrary::isListedPreset (presetText ("ZEPHIN", {})));
    // Listing is stricter than loading: "zephin" in lower case is applied when loaded, as an
    // earlier test expects, but is not listed.
    for (const auto* rootTag : { "zephin", "Zephin", "ZEPHYR" })
        EXPECT_FALSE (PresetLibrary::isListedPreset (presetText (rootTag, {}))) << rootTag;
    // The right tag is not enough; an element left open is no preset.
    EXPECT_FALSE (PresetLibrary::isListedPreset ("<ZEPHIN>"));
}

TEST_F (Library, FolderIsTheDefaultOneUnlessTheSettingsNameAnother)
{
    EXPECT_EQ (library.folderPath, home.presetFolder().getFullPathName());
    // Constructing a library only works out the path. The folder appears once ensurePresetFolder
    // is called.
    EXPECT_FALSE (home.presetFolder().exists());

    const auto stored = home.documents().getChildFile ("Elsewhere").getFullPathName();
    processor.variableTree.setProperty ("presetFolder", stored, nullptr);
    // Needs a second library, because the fixture's own was built before the property was set.
    PresetLibrary reopened (processor.treeState, processor.variableTree);
    EXPECT_EQ (reopened.folderPath, stored);

    // The settings get the default folder back for the next time, the library keeps its choice.
    reopened.ensurePresetFolder();
    EXPECT_EQ (processor.variableTree["presetFolder"].toString(), home.presetFolder().getFullPathName());
    EXPECT_EQ (reopened.folderPath, stored);
}

TEST_F (Library, EnsuringTheFolderCreatesItWithDefaultHoldingTheCurrentValues)
{
    setAwayFromDefaults();
    library.ensurePresetFolder();

    const auto defaultPreset = home.presetFolder().getChildFile ("Default.xml");
    ASSERT_TRUE (defaultPreset.existsAsFile());
    // Saving the same values again gives the expected text, so this test does not depend on the
    // format. The copy goes to the work folder, away from the file under test.
    EXPECT_EQ (defaultPreset.loadFileAsString(), library.savePreset (scratch().getChildFile ("Now")).loadFileAsString());
    EXPECT_EQ (processor.variableTree["presetFolder"].toString(), home.presetFolder().getFullPathName());

    // An existing Default.xml is left as it is.
    defaultPreset.replaceWithText ("mine");
    library.ensurePresetFolder();
    EXPECT_EQ (defaultPreset.loadFileAsString(), "mine");
}
