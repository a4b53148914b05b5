// The instance's oversampling choice: the latency it reports against what an impulse shows, live
// and offline alike; taking a new choice over while playing; the choice in the saved state.
#include <gtest/gtest.h>

#include "HostView.h"
#include "ProcessorHelpers.h"
#include "plugin/OfflineRender.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr auto same = OversamplingChoice::sameAsPlaying;

std::string describe (const OversamplingChoice& choice)
{
    return std::to_string (choice.playing) + "x, offline " + (choice.offline == same ? "same" : std::to_string (choice.offline) + "x");
}

// How late the processor's output is at low frequencies, in samples: the centre of its response
// to an impulse (the first moment, which is the group delay at 0 Hz).
double delayOfImpulse (PluginProcessor& processor, bool offline)
{
    constexpr int length = 2048, at = 10;
    processor.setNonRealtime (offline);
    processor.prepareToPlay (48000.0, length);
    juce::AudioBuffer<float> block (2, length);
    block.clear();
    block.setSample (0, at, 0.1f);
    block.setSample (1, at, 0.1f);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    double sum = 0.0, moment = 0.0;
    for (int i = 0; i < length; ++i)
    {
        sum += block.getSample (0, i);
        moment += (double) (i - at) * block.getSample (0, i);
    }
    return moment / sum;
}

using zephintest::savedState;

// A processor, set non-realtime before it was prepared, rendering as zephin-render and a DAW's
// bounce do: idling on silence until its controls rest, then the programme, with the latency
// dropped.
void renderOffline (PluginProcessor& processor, juce::AudioBuffer<float>& programme, int blockSize)
{
    ASSERT_TRUE (offline::idle (processor, programme.getNumChannels(), blockSize, 10 * 48000, [&] { return ! processor.isGliding(); }));
    offline::runInPlace (processor, programme, blockSize, processor.getLatencySamples());
}
} // namespace

// What the host is told is what an impulse shows, and an offline render at another factor comes
// out where the live one does: the shorter path waits for the longer.
TEST (Oversampling, ReportsTheLatencyAnImpulseShowsLiveAndOffline)
{
    struct Case
    {
        OversamplingChoice choice;
        int latency;
    };
    const Case cases[] { { { 4, same }, 4 }, { { 1, same }, 0 }, { { 2, same }, 3 }, { { 8, same }, 5 },
                         { { 1, 8 }, 5 },    { { 2, 16 }, 5 },   { { 8, 4 }, 5 },    { { 4, 16 }, 5 } };
    for (const auto& c : cases)
    {
        PluginProcessor processor;
        processor.allowResting (false);
        processor.setOversampling (c.choice);
        const auto live = delayOfImpulse (processor, false);
        EXPECT_EQ (processor.getLatencySamples(), c.latency) << describe (c.choice);
        const auto offline = delayOfImpulse (processor, true);
        EXPECT_EQ (processor.getLatencySamples(), c.latency) << describe (c.choice);
        // Beyond the latency the top-end filter adds about a sample at low frequencies, at every
        // factor; each path's latency is reported to the nearest sample.
        EXPECT_NEAR (live - c.latency, 1.0, 0.6) << describe (c.choice) << ": " << live;
        EXPECT_NEAR (offline, live, 0.6) << describe (c.choice) << ": " << offline << " against " << live;
    }
}

// Bypassed, by the parameter or by the host, the instance gives its input delayed by exactly the
// latency it reports, at every choice, so a bypassed track stays where the host put it.
TEST (Oversampling, BypassGivesTheInputDelayedByTheReportedLatency)
{
    const OversamplingChoice choices[] { { 1, same }, { 2, same }, { 8, same }, { 1, 16 }, { 8, 4 } };
    for (const auto& choice : choices)
        for (const bool byHost : { false, true })
        {
            PluginProcessor processor;
            processor.setOversampling (choice);
            processor.prepareToPlay (44100.0, 100);
            if (! byHost)
                zephintest::setPlain (processor, bypassID, 1.0f);
            const auto latency = processor.getLatencySamples();
            const auto input = zephintest::noise (2, 100 * 60, 0.5f);
            auto output = input;
            juce::MidiBuffer midi;
            for (int start = 0; start < output.getNumSamples(); start += 100)
            {
                juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, 100);
                if (byHost)
                    processor.processBlockBypassed (block, midi);
                else
                    processor.processBlock (block, midi);
            }
            // After the crossfade into the bypass (20 ms).
            for (int c = 0; c < 2; ++c)
                for (int i = 2000; i < output.getNumSamples(); ++i)
                    ASSERT_EQ (output.getSample (c, i), input.getSample (c, i - latency)) << describe (choice) << (byHost ? ", the host's bypass" : "") << " at " << i;
        }
}

// A choice changed while sound plays takes over through a short dip, with no step in the output
// larger than the sound's own, and the host hears of the new latency at once; bypassed too, where
// the dry sound then follows the new latency. So does the offline path where the host switches
// to rendering offline mid-sound (`to` 0), at the same latency.
TEST (Oversampling, AChangeWhilePlayingTakesOverWithoutAClick)
{
    struct Case
    {
        int from, to, latencyAfter;
        bool bypassed;
    };
    constexpr int toOffline = 0;
    const Case cases[] { { 4, 1, 0, false }, { 4, 8, 5, false }, { 1, 2, 3, false }, { 8, 4, 4, false },
                         { 4, 1, 0, true },  { 1, 8, 5, true },  { 4, toOffline, 5, false }, { 1, toOffline, 5, false },
                         { 8, toOffline, 5, true } };
    for (const auto& c : cases)
    {
        PluginProcessor processor;
        processor.setOversampling ({ c.from, c.to == toOffline ? 16 : same });
        if (c.bypassed)
            zephintest::setPlain (processor, bypassID, 1.0f);
        processor.prepareToPlay (48000.0, 128);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, 128);
        const auto source = [] (int i) { return 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 200.0f * (float) i / 48000.0f); };
        std::vector<float> output;
        for (int n = 0; n < 80; ++n)
        {
            if (n == 40)
            {
                if (c.to == toOffline)
                    processor.setNonRealtime (true);
                else
                    processor.setOversampling ({ c.to, same });
                EXPECT_EQ (processor.getLatencySamples(), c.latencyAfter) << c.from << " to " << c.to;
            }
            for (int i = 0; i < 128; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    block.setSample (ch, i, source (n * 128 + i));
            processor.processBlock (block, midi);
            output.insert (output.end(), block.getReadPointer (1), block.getReadPointer (1) + 128);
        }

        const auto largestStep = [&] (size_t from, size_t to)
        {
            float largest = 0.0f;
            for (auto i = from + 1; i < to; ++i)
                largest = std::max (largest, std::abs (output[i] - output[i - 1]));
            return largest;
        };
        const auto before = largestStep (20 * 128, 40 * 128);
        EXPECT_LT (largestStep (40 * 128, output.size()), 1.4f * before) << c.from << " to " << c.to;
        // It did take over: the dip is there, and the sound is back at its level after it.
        const auto lowest = *std::min_element (output.begin() + 40 * 128, output.begin() + 48 * 128,
                                               [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_LT (std::abs (lowest), 0.01f) << c.from << " to " << c.to;
        EXPECT_NEAR (*std::max_element (output.begin() + 60 * 128, output.end()), *std::max_element (output.begin() + 20 * 128, output.begin() + 40 * 128), 0.02f);
        if (c.bypassed)
        {
            for (int i = 60 * 128; i < (int) output.size(); ++i)
                ASSERT_EQ (output[(size_t) i], source (i - c.latencyAfter)) << c.from << " to " << c.to << " at " << i;
        }
    }
}

// The dip of a switch is as long as it says at any block size: the swap comes at the sample where
// the fade-out ends, not at the next block. A host that reads the latency as the audio runs (an
// LV2 host's latency port) reads the old one until then.
TEST (Oversampling, TheDipOfASwitchIsAsShortAtEveryBlockSize)
{
    for (const int blockSize : { 64, 512, 4096, 8192 })
    {
        PluginProcessor processor;
        processor.allowResting (false);
        processor.setOversampling ({ 4, same });
        processor.prepareToPlay (48000.0, blockSize);
        juce::MidiBuffer midi;
        // A steady level, which the neutral chain passes as it is.
        juce::AudioBuffer<float> block (2, blockSize);
        std::vector<float> output;
        std::vector<int> runningLatency;
        const int blocks = juce::jmax (8, 48000 / blockSize);
        for (int n = 0; n < blocks; ++n)
        {
            if (n == blocks / 2)
                processor.setOversampling ({ 1, same });
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5f, blockSize);
            processor.processBlock (block, midi);
            output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
            runningLatency.push_back (processor.getRunningLatency());
        }

        const auto switchedAt = (size_t) (blocks / 2 * blockSize);
        const auto level = output[switchedAt - 1];
        const auto countBelow = [&] (float fraction)
        {
            return std::count_if (output.begin() + (long) switchedAt, output.end(),
                                  [&] (float x) { return std::abs (x) < fraction * level; });
        };
        // Out over 5 ms and back in over 5 ms at 48 kHz; nearly silent only around the swap.
        EXPECT_LE (countBelow (0.98f), 480 + 48) << blockSize;
        EXPECT_GE (countBelow (0.98f), 480 - 48) << blockSize;
        EXPECT_LE (countBelow (0.02f), 48) << blockSize;
        EXPECT_NEAR (output.back(), level, 1.0e-4f) << blockSize;
        EXPECT_EQ (runningLatency.front(), 4);
        EXPECT_EQ (runningLatency.back(), 0);
        EXPECT_EQ (processor.getLatencySamples(), 0);
    }
}

// An export after playing, with the offline path at another factor, starts at the settings of
// the moment, not at those the offline path last had (at preparing): after the host stops and
// exports at once, with no idling, it renders as a fresh instance at those settings does, from
// the first sample on.
TEST (Oversampling, AnExportAfterPlayingStartsAtTheCurrentSettings)
{
    constexpr int blockSize = 512;
    const auto programme = zephintest::noise (2, 48000, 0.4f, 5);
    const auto atSettingsOfNow = [] (PluginProcessor& processor)
    {
        zephintest::setPlain (processor, mainID, 80.0f);
        zephintest::setPlain (processor, clipDrive1ID, 20.0f);
    };

    PluginProcessor played;
    zephintest::setLayout (played, 2);
    played.setOversampling ({ 4, 8 });
    played.prepareToPlay (48000.0, blockSize);
    juce::MidiBuffer midi;
    for (int n = 0; n < 40; ++n)
    {
        auto block = zephintest::noise (2, blockSize, 0.5f, n);
        played.processBlock (block, midi);
    }
    atSettingsOfNow (played);
    for (int n = 0; n < 14; ++n)
    {
        // Playing on at those settings, then stopped.
        auto block = zephintest::noise (2, blockSize, n < 10 ? 0.5f : 0.0f, 100 + n);
        played.processBlock (block, midi);
    }
    auto exported = programme;
    played.setNonRealtime (true);
    offline::runInPlace (played, exported, blockSize, played.getLatencySamples());

    PluginProcessor fresh;
    zephintest::setLayout (fresh, 2);
    fresh.setOversampling ({ 4, 8 });
    atSettingsOfNow (fresh);
    fresh.setNonRealtime (true);
    fresh.prepareToPlay (48000.0, blockSize);
    auto expected = programme;
    renderOffline (fresh, expected, blockSize);

    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < programme.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (exported.getSample (c, i) - expected.getSample (c, i)));
    EXPECT_LT (worst, 1.0e-6f);
}

// A host that switches to offline rendering mid-stream without preparing again (an LV2 host's
// free-wheeling) hears the offline path start from silence, not from where it stopped before.
TEST (Oversampling, AnOfflineStretchStartsFromSilence)
{
    PluginProcessor processor;
    processor.setOversampling ({ 4, 8 });
    processor.prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
    const auto run = [&] (bool offline, float amplitude)
    {
        processor.setNonRealtime (offline);
        auto block = zephintest::noise (2, 256, amplitude);
        processor.processBlock (block, midi);
        return block;
    };
    run (true, 0.8f); // an export stopped in the middle of the sound
    for (int n = 0; n < 20; ++n)
        run (false, 0.8f);
    for (int n = 0; n < 4; ++n)
        run (false, 0.0f); // stopped, then exporting again
    const auto exportStart = run (true, 0.0f);
    EXPECT_EQ (exportStart.getMagnitude (0, 256), 0.0f);
}

// Settings of the instance, not parameters: kept in the state only once chosen, restored from
// it, and the defaults where a state has none or a value that is no choice.
TEST (Oversampling, LivesInTheSavedStateAndDefaultsOnWhatIsNoChoice)
{
    PluginProcessor untouched;
    const auto untouchedState = savedState (untouched);
    EXPECT_FALSE (juce::ValueTree::readFromData (untouchedState.getData(), untouchedState.getSize())
                      .getChildWithName ("Variables")
                      .hasProperty (OversamplingChoice::playingProperty));

    PluginProcessor chosen;
    chosen.setOversampling ({ 8, 16 });
    const auto state = savedState (chosen);
    PluginProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getOversampling(), (OversamplingChoice { 8, 16 }));
    // A state without the settings gives the defaults back, also to an instance that had others.
    restored.setStateInformation (untouchedState.getData(), (int) untouchedState.getSize());
    EXPECT_EQ (restored.getOversampling(), OversamplingChoice {});

    struct Case
    {
        juce::var playing, offline;
        OversamplingChoice expected;
    };
    const Case cases[] { { 2, 8, { 2, 8 } },      { "1", "16", { 1, 16 } }, { 3, 5, {} },
                         { 16, 2, {} },           { 4.5, 8.0, {} },         { "x", " 8", {} },
                         { -4, juce::var(), {} }, { juce::var(), 0, {} } };
    for (const auto& c : cases)
    {
        auto tree = juce::ValueTree::readFromData (untouchedState.getData(), untouchedState.getSize());
        auto settings = tree.getChildWithName ("Variables");
        settings.setProperty (OversamplingChoice::playingProperty, c.playing, nullptr);
        settings.setProperty (OversamplingChoice::offlineProperty, c.offline, nullptr);
        juce::MemoryOutputStream stream;
        tree.writeToStream (stream);
        PluginProcessor processor;
        processor.setStateInformation (stream.getData(), (int) stream.getDataSize());
        EXPECT_EQ (processor.getOversampling(), c.expected) << c.playing.toString() << ", " << c.offline.toString();
        // Known before the host prepares, as after.
        const auto latency = c.expected == OversamplingChoice {} ? 4 : 5;
        EXPECT_EQ (processor.getLatencySamples(), latency) << c.playing.toString() << ", " << c.offline.toString();
        processor.prepareToPlay (44100.0, 64);
        EXPECT_EQ (processor.getLatencySamples(), latency);
    }
}

// A change is one step of the undo history and marks the project as changed, as a user's setting
// does.
TEST (Oversampling, AChangeIsOneUndoStepAndMarksTheProjectChanged)
{
    PluginProcessor processor;
    zephintest::InstanceChanges host (processor);
    processor.prepareToPlay (48000.0, 256);
    processor.setOversampling ({ 1, 16 });
    EXPECT_EQ (host.instanceChanges, 1);
    ASSERT_TRUE (processor.undoManager.canUndo());
    processor.undoManager.undo();
    EXPECT_EQ (processor.getOversampling(), OversamplingChoice {});
    EXPECT_EQ (processor.getLatencySamples(), 4);
    processor.undoManager.redo();
    EXPECT_EQ (processor.getOversampling(), (OversamplingChoice { 1, 16 }));
    EXPECT_EQ (processor.getLatencySamples(), 5);
}

// A host that restores a session's choice after preparing (as Ardour does with a VST3), or a user
// who chooses in a pause, has the new setup take over in silence: at the first sound it plays as
// an instance prepared with that choice, live or in an export that starts later, with no glide
// left over from the setup's making (the Ignite shelf once glided in at the first sound).
TEST (Oversampling, AChoiceTakenOverInSilenceSoundsAsOnePreparedWithIt)
{
    constexpr int blockSize = 512, lead = 100 * blockSize, length = lead + 24 * blockSize;
    auto programme = zephintest::noise (2, length, 0.5f, 3);
    for (int c = 0; c < 2; ++c)
        programme.clear (c, 0, lead);
    const OversamplingChoice choices[] { { 8, same }, { 1, same }, { 4, 8 }, { 2, 16 } };
    for (const auto& choice : choices)
        for (const bool exporting : { false, true })
        {
            PluginProcessor taken, prepared;
            for (auto* processor : { &taken, &prepared })
            {
                zephintest::setLayout (*processor, 2);
                zephintest::setPlain (*processor, mainID, 60.0f);
                zephintest::setPlain (*processor, clipDrive1ID, 12.0f);
                zephintest::setPlain (*processor, bodyID, 40.0f);
                zephintest::setPlain (*processor, punchID, 0.5f);
            }
            prepared.setOversampling (choice);
            prepared.setNonRealtime (exporting);
            prepared.prepareToPlay (48000.0, blockSize);
            taken.prepareToPlay (48000.0, blockSize);
            taken.setOversampling (choice);

            auto heard = programme, expected = programme;
            juce::MidiBuffer midi;
            for (int start = 0; start < length; start += blockSize)
            {
                // An export starts halfway through the silence, without preparing again.
                taken.setNonRealtime (exporting && start >= lead / 2);
                juce::AudioBuffer<float> slice (heard.getArrayOfWritePointers(), 2, start, blockSize);
                taken.processBlock (slice, midi);
                juce::AudioBuffer<float> reference (expected.getArrayOfWritePointers(), 2, start, blockSize);
                prepared.processBlock (reference, midi);
            }
            float worst = 0.0f;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                    worst = std::max (worst, std::abs (heard.getSample (c, i) - expected.getSample (c, i)));
            EXPECT_EQ (worst, 0.0f) << describe (choice) << (exporting ? ", exporting" : ", playing");
        }
}

// Undoing or redoing a choice marks the project changed too, also where the latency stays (8x
// with 4x offline back to 8x for both), so that the host asks to save it; restoring a saved
// choice does not, since that is what the host has. A choice that is not offered is refused.
TEST (Oversampling, UndoRedoMarkTheProjectChangedAndNoOtherFactorIsTaken)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (processor.setOversampling ({ 8, same }));
    ASSERT_TRUE (processor.setOversampling ({ 8, 4 }));
    zephintest::InstanceChanges host (processor);
    ASSERT_EQ (processor.getLatencySamples(), 5);
    processor.undoManager.undo();
    EXPECT_EQ (processor.getOversampling(), (OversamplingChoice { 8, same }));
    EXPECT_EQ (processor.getLatencySamples(), 5);
    EXPECT_EQ (host.instanceChanges, 1);
    processor.undoManager.redo();
    EXPECT_EQ (processor.getOversampling(), (OversamplingChoice { 8, 4 }));
    EXPECT_EQ (host.instanceChanges, 2);

    PluginProcessor saved;
    saved.setOversampling ({ 2, 16 });
    const auto state = savedState (saved);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (processor.getOversampling(), (OversamplingChoice { 2, 16 }));
    EXPECT_EQ (host.instanceChanges, 2);

    const OversamplingChoice refused[] { { 3, same }, { 16, same }, { 4, 2 }, { 0, 8 }, { 4, 32 } };
    for (const auto& choice : refused)
    {
        EXPECT_FALSE (processor.setOversampling (choice)) << describe (choice);
        EXPECT_EQ (processor.getOversampling(), (OversamplingChoice { 2, 16 })) << describe (choice);
    }
    EXPECT_EQ (host.instanceChanges, 2);
}
