// Restores arbitrary bytes as a saved state: nothing may crash, and the instance must stay
// usable: a save decodes again and every parameter stays in range.
#include "plugin/PluginProcessor.h"

#include <cstdlib>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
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
    auto& processor = fixture().processor;
    processor.setStateInformation (data, (int) size);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    if (! juce::ValueTree::readFromData (saved.getData(), saved.getSize()).isValid())
        std::abort();
    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        if (! (value >= 0.0f && value <= 1.0f))
            std::abort();
    }
    return 0;
}
