// Everything that may happen at once in a host: the audio thread processing blocks, two other
// threads automating parameters, and the message thread changing the oversampling (which the
// audio thread takes over), saving and restoring the state while the editor's timer reads the
// meters.
#include <gtest/gtest.h>

#include "Desktop.h"
#include "Lv2Features.h"
#include "lv2/Lv2Editor.h"
#include "plugin/PluginProcessor.h"

#include <atomic>
#include <chrono>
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

    // The message thread: oversampling changes, project saves and restores on a timer, while the
    // editor's own timer reads the meters, until enough rounds have run.
    int rounds = 0;
    struct StateRounds : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    } stateRounds;
    stateRounds.tick = [&]
    {
        const OversamplingChoice choices[] { { 2, OversamplingChoice::sameAsPlaying }, { 8, 16 }, { 1, 8 }, {} };
        processor.setOversampling (choices[rounds % 4]);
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

// The LV2 module's threads as a host may run them: the audio thread runs blocks and moves the
// control ports, another thread saves and restores the state, and the host's UI thread (this
// one) idles an open editor, which sends its own changes to the host.
TEST (Concurrency, Lv2StateSavedAndRestoredWhileTheAudioRunsAndTheEditorIdles)
{
    using namespace zephin::lv2;
    ignoreXErrors();
    UridMap map;
    Instance instance (48000.0, 256, &map.feature);
    std::array<float, numParameters> controls {};
    std::array<std::array<float, 256>, 2> audio {};
    for (uint32_t p = 0; p < (uint32_t) numParameters; ++p)
        instance.connect (firstParameterPort + p, &controls[p]);
    for (int c = 0; c < 2; ++c)
    {
        instance.connect (audioInputs[c], audio[(size_t) c].data());
        instance.connect (audioOutputs[c], audio[(size_t) c].data());
    }
    instance.activate();

    int written = 0; // the host's side of the editor: this thread only
    auto editor = Editor::open (
        instance, nullptr, [] (LV2UI_Controller counter, uint32_t, uint32_t, uint32_t, const void*) { ++*static_cast<int*> (counter); },
        &written, nullptr, nullptr);
    ASSERT_NE (editor, nullptr);

    std::atomic<bool> running { true }, stateDone { false };
    std::thread audioThread ([&]
    {
        juce::Random random (1);
        for (int block = 0; running; ++block)
        {
            controls[(size_t) block % numParameters] = random.nextFloat() * 20.0f;
            for (auto& channel : audio)
                for (auto& sample : channel)
                    sample = random.nextFloat() - 0.5f;
            instance.run (256);
        }
    });
    std::thread stateThread ([&]
    {
        for (int round = 0; round < 40; ++round)
        {
            StoredState saved;
            EXPECT_EQ (instance.save (StoredState::store, &saved), LV2_STATE_SUCCESS);
            EXPECT_EQ (instance.restore (StoredState::retrieve, &saved), LV2_STATE_SUCCESS);
        }
        stateDone = true;
    });
    for (int round = 0; ! stateDone; ++round)
    {
        {
            // The editor changes a setting as the preset menu would, and now and then a
            // parameter as a drag would (the host hears of it at the next idle).
            const juce::ScopedLock held (instance.getMessageLock());
            instance.getProcessor().variableTree.setProperty ("currentPreset", "Round " + juce::String (round), nullptr);
            if (round % 10 == 0)
            {
                auto& heat = instance.parameter (6);
                heat.setValueNotifyingHost (heat.getValue() < 0.5f ? 0.75f : 0.25f);
            }
        }
        editor->idle();
        std::this_thread::yield();
    }
    running = false;
    audioThread.join();
    stateThread.join();
    editor->idle();
    EXPECT_GT (written, 0);
    editor.reset();
    instance.deactivate();
}
