// Restores arbitrary bytes as a saved state: nothing may crash, and the instance must stay
// usable: a save decodes again and every parameter stays in range.
#include "FuzzTarget.h"
#include "plugin/PluginProcessor.h"

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzztarget::onceForTheRun<Fixture>().processor;
    processor.setStateInformation (data, (int) size);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    if (! juce::ValueTree::readFromData (saved.getData(), saved.getSize()).isValid())
        std::abort();
    fuzztarget::abortUnlessParametersInRange (processor);
    return 0;
}
