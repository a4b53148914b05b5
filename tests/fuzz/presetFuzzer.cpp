// Applies arbitrary bytes as a preset, both as a file in the preset folder and as embedded
// text, and reads them as a host's text for each parameter's value: nothing may crash or hang,
// and every parameter and every value read stays in range.
#include "FuzzTarget.h"
#include "plugin/PluginProcessor.h"
#include "plugin/Utf8.h"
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

    const auto* text = reinterpret_cast<const char*> (data);
    f.library.applyPresetData (text, (int) size);
    fuzztarget::abortUnlessParametersInRange (f.processor);

    // A host's text is Unicode (VST3 hands it over as UTF-16).
    if (isWellFormedUtf8 (text, size))
    {
        const auto typed = juce::String::fromUTF8 (text, (int) size);
        for (auto* parameter : f.processor.getParameters())
            fuzztarget::abortUnlessInRange (parameter->getValueForText (typed));
    }
    return 0;
}
