// Time to open the editor: construction (which fetches every picture) and a first paint of the
// whole window. The first editor of a session decodes the pictures (cold: the image cache is
// emptied before each iteration); any later one finds them decoded (warm: another editor stays
// open, as when a second instance's window opens).
// Then the cost of painting the seven knobs and faders, as while they are dragged (each at
// another frame every time, whose 32-bit pixels are made from the strip's palette indices) and
// as when something else makes them repaint (the same frame, whose pixels are kept).
#include <benchmark/benchmark.h>

#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

namespace
{
void initialiseJuce()
{
    static juce::ScopedJuceInitialiser_GUI juce;
}

void openEditor (benchmark::State& state)
{
    initialiseJuce();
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

void paintControls (benchmark::State& state)
{
    initialiseJuce();
    const bool moving = state.range (0) != 0;

    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    std::vector<juce::Slider*> controls;
    for (auto* child : dynamic_cast<PluginEditor&> (*editor).getControlLayer().getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            controls.push_back (slider);

    int frame = 0;
    for (auto _ : state)
    {
        frame = moving ? (frame + 37) % 128 : frame; // far enough that the parameters' steps never land on the same frame
        for (auto* control : controls)
        {
            control->setValue (control->proportionOfLengthToValue (frame / 127.0));
            benchmark::DoNotOptimize (control->createComponentSnapshot (control->getLocalBounds()));
        }
    }

    state.SetLabel (moving ? "each at a new frame" : "each at the frame it showed");
}
} // namespace

BENCHMARK (openEditor)->ArgNames ({ "cold" })->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (paintControls)->ArgNames ({ "moving" })->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);
