#pragma once
// A render as a DAW's bounce makes it, for any prepared processor: ours in zephin-render and the
// benchmarks, a loaded bundle in the host tests. Before the first sample the instance idles on
// silence until its controls have glided to their settings, as it has in a session that was
// playing; then the source runs through it block by block, the latency is dropped and the tail
// flushed, so the output lines up with the input sample for sample. Header-only: the host tests
// see only the bundles they load, not the plug-in's library.
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace offline
{
// Fills the whole block with the source's samples from `position` on, silence past its end.
using Reader = std::function<void (juce::AudioBuffer<float>& block, juce::int64 position)>;
// Takes `count` samples of the processed block from `start`: the render's samples at `position`.
using Writer = std::function<void (const juce::AudioBuffer<float>& block, int start, int count, juce::int64 position)>;
// Called before each block with the source position it starts at, as automation between blocks.
using BeforeBlock = std::function<void (juce::int64 position)>;

// Silence, block by block, until `atRest` (asked after each block) says the controls have come
// to rest; false when they had not after `maxSamples`.
inline bool idle (juce::AudioProcessor& processor, int channels, int blockSize, juce::int64 maxSamples,
                  const std::function<bool()>& atRest)
{
    juce::AudioBuffer<float> silence (channels, blockSize);
    juce::MidiBuffer midi;
    for (juce::int64 idled = 0; idled < maxSamples; idled += blockSize)
    {
        silence.clear();
        processor.processBlock (silence, midi);
        if (atRest())
            return true;
    }
    return false;
}

// Runs `length` samples of the source through the processor in whole blocks. The first
// `latency` processed samples are dropped and the source's silence past its end flushes the
// tail, so `write` receives exactly `length` samples, lined up with the input when `latency` is
// the processor's.
inline void run (juce::AudioProcessor& processor, int channels, int blockSize, juce::int64 length, int latency,
                 const Reader& read, const Writer& write, const BeforeBlock& beforeBlock = nullptr)
{
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    juce::int64 readPosition = 0, written = 0, toDrop = latency;
    while (written < length)
    {
        if (beforeBlock)
            beforeBlock (readPosition);
        read (block, readPosition);
        readPosition += blockSize;
        processor.processBlock (block, midi);

        const auto skip = (int) juce::jmin (toDrop, (juce::int64) blockSize);
        toDrop -= skip;
        const auto count = (int) juce::jmin ((juce::int64) (blockSize - skip), length - written);
        write (block, skip, count, written);
        written += count;
    }
}

// The same for audio in memory, rendered in place.
inline void runInPlace (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize, int latency,
                        const BeforeBlock& beforeBlock = nullptr)
{
    const auto length = (juce::int64) audio.getNumSamples();
    const auto source = audio;
    run (processor, audio.getNumChannels(), blockSize, length, latency,
        [&] (juce::AudioBuffer<float>& block, juce::int64 position)
        {
            block.clear();
            const auto count = (int) juce::jlimit ((juce::int64) 0, (juce::int64) blockSize, length - position);
            for (int c = 0; c < block.getNumChannels() && count > 0; ++c)
                block.copyFrom (c, 0, source, c, (int) position, count);
        },
        [&] (const juce::AudioBuffer<float>& block, int start, int count, juce::int64 position)
        {
            for (int c = 0; c < block.getNumChannels(); ++c)
                audio.copyFrom (c, (int) position, block, c, start, count);
        },
        beforeBlock);
}
} // namespace offline
