#include "presets/PresetLibrary.h"

#include "BinaryData.h"
#include "plugin/NumberText.h"
#include "plugin/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace
{
const juce::Identifier presetFolderProperty { "presetFolder" };
const juce::Identifier parameterTag { "Parameter" };
const juce::String publisherFolder { "Lumbrel/" };
const juce::String defaultPresetFileName { "Default.xml" };
const juce::String factoryFileEnding { ".xml" };
const juce::String presetPattern { "*.xml" };

// A preset keeps four decimals, rounded in single precision with halves away from zero.
// Leftovers of a control turned to zero are stored as a plain zero, never as "-0.0".
float roundForPreset (float value)
{
    if (std::abs (value) < 1.0e-5f)
        return 0.0f;

    return std::round (value * 10000.0f) / 10000.0f;
}

// The file with the extension "xml" in place of its own. Unlike juce::File::withFileExtension the
// name is never read as a path of its own, so a name such as "~Warm" stays in its folder.
juce::File withPresetExtension (const juce::File& file)
{
    const auto name = file.getFileName();
    const auto extensionStart = name.lastIndexOfChar ('.');
    const auto extensionLength = extensionStart >= 0 ? name.length() - extensionStart : 0;
    return juce::File (file.getFullPathName().dropLastCharacters (extensionLength) + ".xml");
}
// Whether "&#" is followed by a complete reference to a character: decimal or "x" and hexadecimal
// digits, then ";", naming a value from 1 to U+10FFFF.
bool isCharacterReference (std::string_view afterHash)
{
    const auto hexadecimal = ! afterHash.empty() && (afterHash[0] == 'x' || afterHash[0] == 'X');
    const auto digits = afterHash.substr (hexadecimal ? 1 : 0);
    const auto base = hexadecimal ? 16u : 10u;
    const size_t maxDigits = hexadecimal ? 6 : 7;

    std::uint32_t value = 0;
    size_t count = 0;
    for (; count < digits.size() && count <= maxDigits; ++count)
    {
        const auto c = (unsigned char) digits[count];
        const auto digit = std::isdigit (c) ? c - '0' : (hexadecimal && std::isxdigit (c) ? (std::tolower (c) - 'a' + 10) : -1);
        if (digit < 0)
            break;
        value = value * base + (std::uint32_t) digit;
    }

    return count > 0 && count <= maxDigits && count < digits.size() && digits[count] == ';' && value >= 1 && value <= 0x10ffff;
}

// Whether JUCE's XML parser (7.0.5) can read the text without looping forever or reading past
// its end. It cannot on a few malformed documents, none of them a preset:
// - a processing instruction followed by text inside an element (it loops; instructions before
//   the document element are harmless);
// - a character reference that is cut off (it steps over the end of the text), has other
//   characters among its decimal digits (it reads them as digits) or names no character (it
//   writes bytes that are not UTF-8, which later readers step over the end of);
// - an entity whose name starts with "<", and a document type declaration: it parses the text
//   of such entities again, which can end in a cut-off reference.
// The bytes must also be well-formed UTF-8 without a zero byte (checked by the caller for the
// former): the parser can step over the end of broken sequences, reads an overlong "<" as "<",
// and a zero ends the text early.
bool xmlParserCanRead (std::string_view text)
{
    if (text.find ('\0') != std::string_view::npos || text.find ("<!DOCTYPE") != std::string_view::npos
        || text.find ("&<") != std::string_view::npos)
        return false;

    for (auto start = text.find ('<'); start != std::string_view::npos; start = text.find ('<', start + 1))
    {
        const auto next = start + 1 < text.size() ? text[start + 1] : '\0';
        if (next != '?' && next != '!')
        {
            if (text.find ("<?", start) != std::string_view::npos)
                return false;
            break;
        }
    }

    for (auto reference = text.find ("&#"); reference != std::string_view::npos; reference = text.find ("&#", reference + 2))
        if (! isCharacterReference (text.substr (reference + 2)))
            return false;
    return true;
}
} // namespace

PresetLibrary::PresetLibrary (juce::AudioProcessorValueTreeState& state, juce::ValueTree& variables)
    : folderPath (chooseFolder (variables)),
      treeState (state),
      variableTree (variables)
{
}

juce::String PresetLibrary::chooseFolder (const juce::ValueTree& variables)
{
    const auto stored = variables[presetFolderProperty].toString();
    return stored.isNotEmpty() ? stored : defaultFolder().getFullPathName();
}

juce::File PresetLibrary::defaultFolder()
{
    // Without a documents folder there is no preset folder, rather than one at the root of a drive.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (documents == juce::File())
        return {};

    return documents.getChildFile (publisherFolder + productWord);
}

juce::File PresetLibrary::fileAt (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void PresetLibrary::ensurePresetFolder()
{
    const auto folder = defaultFolder();
    if (folder == juce::File())
        return;

    if (! folder.exists())
        folder.createDirectory();

    variableTree.setProperty (presetFolderProperty, folder.getFullPathName(), nullptr);

    const auto defaultPreset = folder.getChildFile (defaultPresetFileName);
    if (! defaultPreset.existsAsFile())
        savePreset (defaultPreset);
}

juce::File PresetLibrary::savePreset (const juce::File& target) const
{
    if (target == juce::File())
        return {};

    const auto file = withPresetExtension (target);

    juce::XmlElement root (productWord);

    for (auto* parameter : treeState.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto* raw = treeState.getRawParameterValue (ranged->paramID);
        if (raw == nullptr)
            continue;

        root.createNewChildElement (parameterTag.toString())
            ->setAttribute (juce::Identifier (ranged->paramID), (double) roundForPreset (raw->load()));
    }

    return root.writeTo (file) ? file : juce::File();
}

void PresetLibrary::loadPresetFile (const juce::String& path)
{
    const auto file = fileAt (path);
    if (file.existsAsFile())
        applyDocumentText (readPresetText (file));
}

void PresetLibrary::applyPresetData (const char* data, int size)
{
    applyDocumentText (presetText (data, (size_t) juce::jmax (0, size)));
}

void PresetLibrary::applyDocumentText (const juce::String& text)
{
    if (const auto root = parsePreset (text))
        applyPreset (*root);
}

std::unique_ptr<juce::XmlElement> PresetLibrary::parsePreset (const juce::String& text)
{
    auto root = juce::XmlDocument::parse (text);
    return root != nullptr && root->getTagName().equalsIgnoreCase (productWord) ? std::move (root) : nullptr;
}

void PresetLibrary::applyPreset (const juce::XmlElement& root)
{
    for (const auto* child : root.getChildIterator())
    {
        for (int i = 0; i < child->getNumAttributes(); ++i)
        {
            auto* parameter = treeState.getParameter (child->getAttributeName (i));
            if (parameter == nullptr)
                continue;

            // A text that is no number (or is "nan", which the range could not clamp and which
            // would reach the audio path) leaves the parameter alone.
            if (const auto value = readNumberText (child->getAttributeValue (i)))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) withinFloatRange (*value)));
        }
    }
}

juce::String PresetLibrary::readPresetText (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};
    return presetText (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

juce::String PresetLibrary::presetText (const char* data, size_t size)
{
    if (data == nullptr || size > (size_t) std::numeric_limits<int>::max()
        || ! isWellFormedUtf8 (data, size) || ! xmlParserCanRead ({ data, size }))
        return {};
    return juce::String::fromUTF8 (data, (int) size);
}

bool PresetLibrary::isListedPreset (const juce::String& text)
{
    const auto root = juce::XmlDocument::parse (text);
    return root != nullptr && root->getTagName() == productWord;
}

std::vector<PresetEntry> PresetLibrary::findFactoryPresets()
{
    std::vector<PresetEntry> entries;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String fileName (BinaryData::originalFilenames[i]);
        if (! fileName.endsWithIgnoreCase (factoryFileEnding))
            continue;

        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        if (data == nullptr || ! isListedPreset (presetText (data, (size_t) size)))
            continue;

        entries.push_back ({ true, false, fileName.dropLastCharacters (factoryFileEnding.length()), {}, data, size });
    }

    std::stable_sort (entries.begin(), entries.end(),
                      [] (const PresetEntry& a, const PresetEntry& b) { return a.name.compare (b.name) < 0; });
    return entries;
}

juce::Array<juce::File> PresetLibrary::findPresetFiles (const juce::String& folderPath)
{
    const auto folder = fileAt (folderPath);
    if (! folder.isDirectory())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, false, presetPattern);
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                      { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return files;
}

std::vector<PresetEntry> PresetLibrary::listPresets (const juce::Array<juce::File>& presetFiles)
{
    std::vector<PresetEntry> entries { { false, true, "INIT", {}, nullptr, 0 } };

    for (auto& entry : findFactoryPresets())
        entries.push_back (std::move (entry));

    for (const auto& file : presetFiles)
        if (isListedPreset (readPresetText (file)))
            entries.push_back ({ false, false, file.getFileNameWithoutExtension(), file.getFullPathName(), nullptr, 0 });

    return entries;
}

bool PresetLibrary::applyFactoryPreset (const juce::String& name)
{
    for (const auto& entry : findFactoryPresets())
    {
        if (entry.name == name)
        {
            applyPresetData (entry.data, entry.size);
            return true;
        }
    }
    return false;
}
