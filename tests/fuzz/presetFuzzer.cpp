// Applies arbitrary bytes as a preset, both as a file in the preset folder and as embedded
// text: nothing may crash and every parameter stays in range.
#include "plugin/PluginProcessor.h"
#include "presets/PresetLibrary.h"

#include <cstdlib>

namespace
{
PluginProcessor* processor = nullptr;
PresetLibrary* library = nullptr;
juce::File* presetFile = nullptr;

void checkParameters()
{
    for (auto* parameter : processor->getParameters())
    {
        const auto value = parameter->getValue();
        if (! (value >= 0.0f && value <= 1.0f))
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    new juce::ScopedJuceInitialiser_GUI(); // lives for the whole run
    processor = new PluginProcessor();
    library = new PresetLibrary (processor->treeState, processor->variableTree);
    presetFile = new juce::File (juce::File::createTempFile (".xml"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    presetFile->replaceWithData (data, size);
    library->loadPresetFile (presetFile->getFullPathName());
    checkParameters();

    library->applyPresetData (reinterpret_cast<const char*> (data), (int) size);
    checkParameters();
    return 0;
}
