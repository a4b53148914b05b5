// Writes the fuzzers' starting corpus: state blocks as ZEPHIN saves them and the factory presets.
// Usage: zephin-fuzz-seeds CORPUS_FOLDER
#include "BinaryData.h"
#include "plugin/PluginProcessor.h"

#include <iostream>

// Returns 2 for wrong usage, 1 when a folder or file cannot be written and 0 when the whole corpus
// is there.
int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: zephin-fuzz-seeds CORPUS_FOLDER\n";
        return 2;
    }
    // Declared before the processor so that JUCE is running before it is made and until after it
    // is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto stateFolder = root.getChildFile ("state");
    const auto presetFolder = root.getChildFile ("preset");
    // createDirectory also succeeds for a folder that exists, so the program can run again over an
    // old corpus.
    if (! stateFolder.createDirectory() || ! presetFolder.createDirectory())
    {
        std::cerr << "zephin-fuzz-seeds: cannot create " << root.getFullPathName() << "\n";
        return 1;
    }

    PluginProcessor processor;
    const auto writeState = [&] (const char* name)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return stateFolder.getChildFile (name).replaceWithData (block.getData(), block.getSize());
    };
    // Must come before the changes below, since both states are saved from the same processor.
    bool written = writeState ("default.state");
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.7f);
    processor.variableTree.setProperty ("presetFolder", "/home/user/Documents/Lumbrel/ZEPHIN", nullptr);
    processor.variableTree.setProperty ("currentPreset", "MIX FINISHER", nullptr);
    // The write stands left of && so that it still happens after an earlier failure, which the
    // result keeps.
    written = writeState ("edited.state") && written;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        // The extension has to be read from the original file name, because resource names have an
        // underscore in place of the dot.
        const juce::String fileName (BinaryData::originalFilenames[i]);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        if (fileName.endsWith (".xml"))
            written = presetFolder.getChildFile (fileName).replaceWithData (data, (size_t) size) && written;
    }
    if (! written)
    {
        std::cerr << "zephin-fuzz-seeds: cannot write into " << root.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
