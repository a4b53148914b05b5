/*
 * Gives preset tests a private home folder and short ways to set, read and compare parameters. The
 * home is the fixture's first member, so HOME is redirected before the processor is constructed
 * and restored after it is destroyed. The value helpers share the processor's parameter state.
 */
#include "PresetTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

TemporaryHome::TemporaryHome()
{
    if (const auto* current = std::getenv ("HOME"))
    {
        // Remembered apart from the text, because an unset HOME and an empty one must be restored
        // differently.
        hadHome = true;
        previousHome = current;
    }

    // Tests run in parallel processes: each needs a name of its own.
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zephin-preset-home-" + juce::Uuid().toString());
    folder.createDirectory();
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    ignoreXErrors();
}

TemporaryHome::~TemporaryHome()
{
    if (hadHome)
        setenv ("HOME", previousHome.toRawUTF8(), 1);
    else
        unsetenv ("HOME");

    folder.deleteRecursively();
}

// Joins plain strings, because getChildFile would take a name such as "~Warm" for an absolute
// path.
juce::File TemporaryHome::inFolder (const juce::File& directory, const juce::String& name)
{
    return juce::File (directory.getFullPathName() + juce::File::getSeparatorString() + name);
}

// Runs before the fixture's members are destroyed, so windows close while the processor still
// exists.
void PresetTest::TearDown()
{
    closeModalWindows();
}

void PresetTest::set (const char* id, float plainValue)
{
    auto* parameter = processor.treeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Writes the stored value directly, without snapping or notifying the host; get reads the same
// place.
void PresetTest::setRaw (const char* id, float plainValue)
{
    processor.treeState.getRawParameterValue (id)->store (plainValue);
}

float PresetTest::get (const char* id) const
{
    return processor.treeState.getRawParameterValue (id)->load();
}

void PresetTest::setAll (const Values& values)
{
    for (const auto& [id, value] : values)
        set (id.toRawUTF8(), value);
}

Values PresetTest::getAll() const
{
    Values values;
    for (auto* id : allIds)
        values[id] = get (id);
    return values;
}

// The values lie on 0.01 steps, so set does not alter them.
Values PresetTest::awayFromDefaults()
{
    return { { inputID, -3.5f }, { bodyID, 56.04f }, { mainID, 67.58f }, { punchID, 0.49f },
             { outputID, 2.25f }, { air1ID, 5.72f }, { clipDrive1ID, 17.43f }, { bypassID, 1.0f } };
}

void PresetTest::setAwayFromDefaults()
{
    setAll (awayFromDefaults());
}

juce::String PresetTest::currentPreset() const
{
    return processor.variableTree["currentPreset"].toString();
}

// Values go in unescaped. The vector keeps order and repeated names.
juce::String presetText (const juce::String& rootTag, const std::vector<std::pair<juce::String, juce::String>>& attributes)
{
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + rootTag + ">\r\n");
    for (const auto& [name, value] : attributes)
        text << "  <Parameter " << name << "=\"" << value << "\"/>\r\n";
    return text + "</" + rootTag + ">\r\n";
}

void closeModalWindows()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    while (modal.getNumModalComponents() > 0)
    {
        // The message loop must run so that JUCE can deliver the closing callbacks.
        modal.getModalComponent (0)->exitModalState (0);
        pumpMessages();
    }
}

// Ids missing from expected go unchecked. The tolerance is far below one 0.01 step.
void expectValues (const Values& actual, const Values& expected)
{
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (actual.at (id), value, 1.0e-4) << id;
}
