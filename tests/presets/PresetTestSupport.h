#pragma once

#include "Desktop.h"
#include "ProcessorHelpers.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>

// Every test gets its own home folder, so that the documents folder, the preset folder and its
// files are fresh and the user's real ones are never touched.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    juce::File documents() const { return folder.getChildFile ("Documents"); }
    juce::File presetFolder() const { return documents().getChildFile ("Lumbrel/ZEPHIN"); }

    // A file in the folder, named literally: the name is not read as a relative path.
    static juce::File inFolder (const juce::File& directory, const juce::String& name);

private:
    juce::File folder;
    juce::String previousHome;
    bool hadHome = false;
};

using zephintest::allIds;

using Values = std::map<juce::String, float>;

struct PresetTest : ::testing::Test
{
    TemporaryHome home;
    PluginProcessor processor;

    void TearDown() override;

    void set (const char* id, float plainValue);
    // Places a value off the parameter's 0.01 steps where the preset writer reads it: the
    // parameter itself always snaps.
    void setRaw (const char* id, float plainValue);
    float get (const char* id) const;
    void setAll (const Values& values);
    Values getAll() const;
    // Distinct values away from the defaults, to see which ones a preset changed.
    void setAwayFromDefaults();
    static Values awayFromDefaults();

    juce::String currentPreset() const;
};

// A preset document: one Parameter element per attribute, under the given root tag.
juce::String presetText (const juce::String& rootTag, const std::vector<std::pair<juce::String, juce::String>>& attributes);

// Closes whatever modal window a test left open.
void closeModalWindows();

void expectValues (const Values& actual, const Values& expected);
