// Time to open the editor: construction (which fetches every picture) and a first paint of the
// whole window. The first editor of a session decodes the pictures (cold: the image cache is
// emptied before each iteration); any later one finds them decoded (warm: another editor stays
// open, as when a second instance's window opens).
#include <benchmark/benchmark.h>

#include "plugin/PluginProcessor.h"

namespace
{
void openEditor (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    const bool cold = state.range (0) != 0;

    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> alreadyOpen;
    if (! cold)
        alreadyOpen.reset (processor.createEditor());

    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            juce::ImageCache::releaseUnusedImages();
            state.ResumeTiming();
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        benchmark::DoNotOptimize (editor->createComponentSnapshot (editor->getLocalBounds()));
    }

    state.SetLabel (cold ? "first editor (decodes the pictures)" : "another editor");
}
} // namespace

BENCHMARK (openEditor)->ArgNames ({ "cold" })->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime();
