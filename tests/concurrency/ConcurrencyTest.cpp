// Everything that may happen at once in a host: the audio thread processing blocks, two other
// threads automating parameters, and the message thread saving and restoring the state while
// the editor's timer reads the meters.
#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"

#include <atomic>
#include <thread>

TEST (Concurrency, AudioAutomationStateAndEditorRunTogether)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (1);
        while (running)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    const auto automate = [&] (int seed)
    {
        juce::Random random (seed);
        const auto& parameters = processor.getParameters();
        while (running)
        {
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
            std::this_thread::yield();
        }
    };
    std::thread automationA (automate, 2), automationB (automate, 3);

    // The message thread: project saves and restores on a timer, while the editor's own timer
    // reads the meters, until enough rounds have run.
    int rounds = 0;
    struct StateRounds : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    } stateRounds;
    stateRounds.tick = [&]
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        if (++rounds == 40)
            juce::MessageManager::getInstance()->stopDispatchLoop();
    };
    stateRounds.startTimer (5);
    juce::MessageManager::getInstance()->runDispatchLoop();
    stateRounds.stopTimer();

    running = false;
    audio.join();
    automationA.join();
    automationB.join();
    editor.reset();

    EXPECT_GT (blocks.load(), 0);
    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f);
}
