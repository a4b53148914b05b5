#include <gtest/gtest.h>

#include "plugin/ParameterIds.h"
#include "ProcessorHelpers.h"
#include "plugin/PluginProcessor.h"

namespace
{
using zephintest::noise;
using zephintest::setLayout;
constexpr auto set = zephintest::setPlain;

// Runs a whole signal through the processor in blocks of the given sizes, taken in turn, and
// returns the output. While *hostBypass is true the blocks go through the host's bypassed call.
juce::AudioBuffer<float> render (PluginProcessor& p, const juce::AudioBuffer<float>& input, std::vector<int> blockSizes,
                                 const std::function<void (int block)>& beforeBlock = {}, const bool* hostBypass = nullptr)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0, block = 0; start < output.getNumSamples(); ++block)
    {
        if (beforeBlock)
            beforeBlock (block);
        const auto length = juce::jmin (blockSizes[(size_t) block % blockSizes.size()], output.getNumSamples() - start);
        juce::AudioBuffer<float> slice (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
        if (hostBypass != nullptr && *hostBypass)
            p.processBlockBypassed (slice, midi);
        else
            p.processBlock (slice, midi);
        start += length;
    }
    return output;
}

juce::AudioBuffer<float> render (PluginProcessor& p, const juce::AudioBuffer<float>& input, int blockSize,
                                 const std::function<void (int block)>& beforeBlock = {}, const bool* hostBypass = nullptr)
{
    return render (p, input, std::vector<int> { blockSize }, beforeBlock, hostBypass);
}

// Gives every processor the same settings and preparation.
void prepareAlike (std::initializer_list<PluginProcessor*> processors, std::initializer_list<std::pair<const char*, float>> settings,
                   double rate, int blockSize)
{
    for (auto* p : processors)
    {
        for (const auto& [id, value] : settings)
            set (*p, id, value);
        p->prepareToPlay (rate, blockSize);
    }
}

void expectIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int fromSample = 0)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = fromSample; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << " sample " << i;
}

juce::AudioBuffer<float> delayed (const juce::AudioBuffer<float>& input, int delay)
{
    juce::AudioBuffer<float> result (input.getNumChannels(), input.getNumSamples());
    result.clear();
    for (int c = 0; c < input.getNumChannels(); ++c)
        result.copyFrom (c, delay, input, c, 0, input.getNumSamples() - delay);
    return result;
}
} // namespace

TEST (Audio, UnpreparedProcessorPassesAudioThroughUntouched)
{
    const auto input = noise (2, 1000, 0.5f);
    for (double rate : { -1.0, 0.0 })
    {
        PluginProcessor processor;
        set (processor, inputID, 12.0f);
        set (processor, clipDrive1ID, 30.0f);
        if (rate >= 0.0)
            processor.prepareToPlay (rate, 256);
        expectIdentical (render (processor, input, 256), input);
        EXPECT_EQ (processor.inputLevel.load(), 0.0f);
        EXPECT_EQ (processor.outputLevel.load(), 0.0f);
    }
}

// With Bypass on and its crossfade finished, the output is the input delayed by exactly the
// reported latency, trims and all stages left out; both meters read that dry signal.
TEST (Audio, BypassAtRestIsTheInputDelayedByTheReportedLatency)
{
    for (int channels : { 1, 2 })
    {
        PluginProcessor processor;
        setLayout (processor, channels);
        set (processor, inputID, 10.0f);
        set (processor, outputID, -7.0f);
        set (processor, clipDrive1ID, 20.0f);
        set (processor, bypassID, 1.0f);
        processor.prepareToPlay (44100.0, 512);
        const auto latency = processor.getLatencySamples();
        EXPECT_GT (latency, 0);

        const auto input = noise (channels, 44100, 0.25f);
        const auto output = render (processor, input, 512);
        // The crossfade from processed to dry takes 20 ms after preparation; from the first
        // block that starts at rest the output is the dry signal itself.
        expectIdentical (output, delayed (input, latency), 1024);
        EXPECT_EQ (processor.inputLevel.load(), processor.outputLevel.load());
    }
}

// Switching Bypass while audio runs blends processed and dry signals linearly over 20 ms. The
// host's own bypass switch does the same, and so do both at once; the meters then read the dry
// signal, as for Bypass at rest.
TEST (Audio, BypassCrossfadesSampleBySampleOver20Milliseconds)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 441, switchBlock = 20, fadeSamples = 882;
    const auto input = noise (2, blockSize * 30, 0.3f);

    struct Switch { bool own, host; };
    for (const auto which : { Switch { true, false }, Switch { false, true }, Switch { true, true } })
    {
        SCOPED_TRACE (::testing::Message() << "own Bypass " << which.own << ", host bypass " << which.host);
        PluginProcessor processed, switched;
        prepareAlike ({ &processed, &switched }, { { mainID, 70.0f }, { outputID, 3.0f } }, rate, blockSize);
        const auto wet = render (processed, input, blockSize);
        bool hostBypass = false;
        const auto out = render (switched, input, blockSize, [&] (int block)
        {
            if (block == switchBlock)
            {
                set (switched, bypassID, which.own ? 1.0f : 0.0f);
                hostBypass = which.host;
            }
        }, &hostBypass);
        const auto dry = delayed (input, switched.getLatencySamples());
        EXPECT_EQ (switched.inputLevel.load(), switched.outputLevel.load());

        const int switchAt = switchBlock * blockSize;
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < switchAt; ++i)
                ASSERT_EQ (out.getSample (c, i), wet.getSample (c, i));
            for (int k = 0; k < fadeSamples; ++k)
            {
                const int i = switchAt + k;
                const float m = 1.0f - (float) (k + 1) / (float) fadeSamples;
                ASSERT_NEAR (out.getSample (c, i), (1.0f - m) * dry.getSample (c, i) + m * wet.getSample (c, i), 1.0e-5f)
                    << "channel " << c << " sample " << k << " of the fade";
            }
            for (int i = switchAt + fadeSamples; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (c, i), dry.getSample (c, i));
        }
    }
}

TEST (Audio, MetersShowLevelsInDecibelsAndFall20DecibelsPerSecond)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    PluginProcessor processor;
    set (processor, inputID, 6.0206f);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> loud (2, blockSize);
    loud.clear();
    loud.setSample (1, 100, -1.0f);
    juce::MidiBuffer midi;
    processor.processBlock (loud, midi);
    // A peak of 2.0 after the input trim reads above full scale.
    EXPECT_NEAR (processor.inputLevel.load(), (20.0f * std::log10 (2.0f) + 60.0f) / 60.0f, 1.0e-4f);

    // One second of silence: the held peak falls by 20 dB, a third of the meter's range.
    juce::AudioBuffer<float> silence (2, blockSize);
    const auto start = processor.inputLevel.load();
    for (int block = 0; block < 100; ++block)
    {
        silence.clear();
        processor.processBlock (silence, midi);
    }
    EXPECT_NEAR (processor.inputLevel.load(), start - 1.0f / 3.0f, 1.0e-3f);

    for (int block = 0; block < 300; ++block)
    {
        silence.clear();
        processor.processBlock (silence, midi);
    }
    EXPECT_EQ (processor.inputLevel.load(), 0.0f);
}

// Channels beyond the prepared layout are left as they are; the first ones are processed.
TEST (Audio, ExtraChannelsPassUntouchedAndTheFirstAreProcessed)
{
    PluginProcessor reference, wide;
    prepareAlike ({ &reference, &wide }, { { clipDrive1ID, 25.0f }, { bodyID, 60.0f } }, 48000.0, 256);
    const auto input = noise (4, 4096, 0.4f);
    juce::AudioBuffer<float> firstTwo (2, input.getNumSamples());
    for (int c = 0; c < 2; ++c)
        firstTwo.copyFrom (c, 0, input, c, 0, input.getNumSamples());

    const auto expected = render (reference, firstTwo, 256);
    const auto output = render (wide, input, 256);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (c, i), c < 2 ? expected.getSample (c, i) : input.getSample (c, i)) << c << " " << i;
}

// Hosts do send blocks longer than they announced: the result is the same as in announced sizes.
TEST (Audio, BlocksLongerThanAnnouncedAreProcessedInSlices)
{
    PluginProcessor announced, overrun;
    prepareAlike ({ &announced, &overrun }, { { mainID, 80.0f }, { punchID, 0.7f } }, 44100.0, 128);
    // 1000 samples arrive where 128 were announced: seven slices of 128 and one of 104.
    const auto input = noise (2, 1000 * 6, 0.5f);
    expectIdentical (render (overrun, input, 1000), render (announced, input, { 128, 128, 128, 128, 128, 128, 128, 104 }));
}

TEST (Audio, ReleaseKeepsTheSetUpAndPreparingAgainRestartsCleanly)
{
    const auto input = noise (2, 8192, 0.5f);
    PluginProcessor processor;
    set (processor, mainID, 50.0f);
    set (processor, air1ID, 4.0f);
    processor.prepareToPlay (48000.0, 512);
    const auto latency = processor.getLatencySamples();
    const auto first = render (processor, input, 512);

    processor.releaseResources();
    const auto afterRelease = render (processor, input, 512);
    EXPECT_NE (afterRelease.getSample (0, 4000), input.getSample (0, 4000));

    // Preparing again clears every filter; the ramps now start at their targets, so the
    // output matches the first run once the start-up ramps of that run are over.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), latency);
    const auto again = render (processor, input, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 4096; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (again.getSample (c, i), first.getSample (c, i), 1.0e-5f) << c << " " << i;
}
