// Applies arbitrary bytes as a preset, both as a file in the preset folder and as embedded
// text: nothing may crash or hang, and every parameter stays in range.
#include "plugin/PluginProcessor.h"
#include "presets/PresetLibrary.h"

#include <cstdlib>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    PresetLibrary library { processor.treeState, processor.variableTree };
    juce::TemporaryFile presetFile { ".xml" };

    void checkParameters()
    {
        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();
            if (! (value >= 0.0f && value <= 1.0f))
                std::abort();
        }
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}
} // namespace

// The entry point libFuzzer calls with each input.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& f = fixture();
    f.presetFile.getFile().replaceWithData (data, size);
    f.library.loadPresetFile (f.presetFile.getFile().getFullPathName());
    f.checkParameters();

    f.library.applyPresetData (reinterpret_cast<const char*> (data), (int) size);
    f.checkParameters();
    return 0;
}
