#pragma once

#include "plugin/dsp/RampPair.h"
#include "plugin/dsp/WideVectors.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstddef>

// The stages work through a block in chunks small enough for their scratch buffers to stay in
// the first-level cache: first the recurrences (filters, envelopes) with both channels side by
// side, then the memoryless curves over the whole chunk, which the compiler runs four or eight
// samples at a time.
namespace chunks
{
    constexpr size_t chunkSize = 256;

    // Two rows of chunk-length values: one per channel, or two quantities of one channel.
    struct Scratch
    {
        float* operator[] (size_t row) noexcept { return values[row]; }

        alignas (16) float values[2][chunkSize];
    };

    // Calls process (start, length) for consecutive chunks covering numSamples.
    template <typename Process>
    void forEachChunk (size_t numSamples, Process&& process)
    {
        for (size_t start = 0; start < numSamples; start += chunkSize)
            process (start, std::min (chunkSize, numSamples - start));
    }

    // Runs a stage over a block (one or two channels) a chunk at a time: follow (samples,
    // numChannels, n) runs the chunk's recurrences, then shape (channel, samples, n) rewrites
    // each channel's samples.
    template <typename Follow, typename Shape>
    void processInChunks (juce::dsp::AudioBlock<float>& block, Follow&& follow, Shape&& shape)
    {
        const auto numChannels = block.getNumChannels();

        forEachChunk (block.getNumSamples(), [&] (size_t start, size_t n)
        {
            float* samples[2] {};
            for (size_t c = 0; c < numChannels; ++c)
                samples[c] = block.getChannelPointer (c) + start;

            follow (samples, numChannels, n);

            for (size_t c = 0; c < numChannels; ++c)
                wideVectors::run ([&] { shape (c, samples[c], n); });
        });
    }

    // The chunk's values of slot `channel` of the ramps, one row each, for a pass that leaves
    // its input exactly as it is while the first ramp rests at `still`: then there are none
    // (false), and the other ramps are only moved on.
    inline bool fillUnlessAtRest (std::initializer_list<RampPair*> ramps, size_t channel, float still, Scratch& rows,
                                  size_t n) noexcept
    {
        const auto atRest = (*ramps.begin())->restsAt (channel, still);
        size_t row = 0;

        for (auto* ramp : ramps)
        {
            if (atRest)
                ramp->advance (channel, n);
            else
                ramp->fill (channel, rows[row++], n);
        }

        return ! atRest;
    }

    // Both channels of one sample side by side in a vector register (SSE2 on x86-64): each
    // lane does exactly the arithmetic of one channel, in half the instructions of two.
    using FloatPair = float __attribute__ ((vector_size (8)));
    using DoublePair = double __attribute__ ((vector_size (16)));

    // The two lanes' channel pointers. A mono block's second lane repeats the first channel
    // (from the same state, so it writes the same values) and its state is not kept.
    template <typename Pointer>
    void pairChannels (Pointer* pointers, size_t numChannels) noexcept
    {
        if (numChannels < 2)
            pointers[1] = pointers[0];
    }
}
