#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// One row of the preset list: the INIT entry, an embedded factory preset or a file in the
// preset folder.
struct PresetEntry
{
    bool isFactory = false;
    bool isInit = false;
    juce::String name;
    juce::String path;
    const char* data = nullptr;
    int size = 0;
};

// The preset folder, and the writer and reader of preset documents. Message thread only.
class PresetLibrary
{
public:
    PresetLibrary (juce::AudioProcessorValueTreeState& treeState, juce::ValueTree& variableTree);

    // Creates the default folder and its Default.xml when missing, and records the folder in the
    // settings tree.
    void ensurePresetFolder();

    // Writes the current parameter values to the target with its extension replaced by "xml".
    // Returns the file written, or no file when writing failed.
    juce::File savePreset (const juce::File& target) const;

    // Applies the preset file at the given full path; anything that is not a preset is ignored.
    void loadPresetFile (const juce::String& path);

    // Applies embedded preset bytes (UTF-8 text) like a preset file.
    void applyPresetData (const char* data, int size);

    // Sets each parameter named by the document's children; the others keep their values.
    void applyPreset (const juce::XmlElement& root);

    // Whether the text is a preset document that the list shows: its root tag is exactly the
    // product word. Loading is more lenient about the tag's letter case.
    static bool isListedPreset (const juce::String& text);

    // The document's root when the text is a preset that loading applies; null otherwise.
    static std::unique_ptr<juce::XmlElement> parsePreset (const juce::String& text);

    // The text of a preset file or of embedded preset bytes; empty for bytes that JUCE's XML
    // parser cannot read safely (not UTF-8, or one of a few malformed documents on which it
    // loops or reads past the end), which no preset is.
    static juce::String readPresetText (const juce::File& file);
    static juce::String presetText (const char* data, size_t size);

    // The embedded factory presets, sorted by name.
    static std::vector<PresetEntry> findFactoryPresets();

    // The preset files directly in a folder, sorted by full path ignoring case (the order of
    // files on Windows), whether or not they are presets.
    static juce::Array<juce::File> findPresetFiles (const juce::String& folderPath);

    // The preset list as the editor shows it: INIT, the factory presets by name, then those of
    // the files that are listed presets, named after their files.
    static std::vector<PresetEntry> listPresets (const juce::Array<juce::File>& presetFiles);

    // Applies the factory preset of that name; false when there is none.
    bool applyFactoryPreset (const juce::String& name);

    // The file at a full path; no file for an empty or relative path, which would otherwise
    // depend on the host's working directory.
    static juce::File fileAt (const juce::String& path);

    static constexpr const char* productWord = "ZEPHIN";

    // The folder whose files are the user presets, chosen when the library is created.
    const juce::String folderPath;

private:
    static juce::File defaultFolder();
    static juce::String chooseFolder (const juce::ValueTree& variables);
    void applyDocumentText (const juce::String& text);

    juce::AudioProcessorValueTreeState& treeState;
    juce::ValueTree& variableTree;

    JUCE_DECLARE_NON_COPYABLE (PresetLibrary)
};
