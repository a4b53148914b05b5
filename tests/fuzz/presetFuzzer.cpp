// Applies arbitrary bytes as a preset, both as a file in the preset folder and as embedded
// text: nothing may crash or hang, and every parameter stays in range.
#include "FuzzTarget.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetLibrary.h"

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    PresetLibrary library { processor.treeState, processor.variableTree };
    juce::TemporaryFile presetFile { ".xml" };
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& f = fuzztarget::onceForTheRun<Fixture>();
    f.presetFile.getFile().replaceWithData (data, size);
    f.library.loadPresetFile (f.presetFile.getFile().getFullPathName());
    fuzztarget::abortUnlessParametersInRange (f.processor);

    f.library.applyPresetData (reinterpret_cast<const char*> (data), (int) size);
    fuzztarget::abortUnlessParametersInRange (f.processor);
    return 0;
}
