/*
 * Filters blocks in place through a two-pole section whose output, scaled by a gain ramp, is added
 * to the input in the shelf modes and replaces it in the pass modes. process lays out each chunk's
 * gains and hands them to the processChunk built for the mode, which carries the state in s1 and
 * s2. A shelf resting at gain 0 only records its input; the next block that needs filtering first
 * rebuilds the state from that record. prepare sizes the state, so it must run before process.
 */
#include "plugin/dsp/MultiModeFilter.h"

#include "plugin/dsp/ChunkLoops.h"
#include "plugin/dsp/Corner.h"

#include <algorithm>
#include <cmath>

MultiModeFilter::MultiModeFilter()
{
    // No channel has state yet, but the coefficients and the ramp's length are valid from the
    // start.
    prepare (sampleRate, 0);
}

void MultiModeFilter::prepare (double newSampleRate, int numChannels)
{
    sampleRate = (float) newSampleRate;
    halfT = 0.5 / sampleRate;
    twoFs = 2.0 * sampleRate;
    s1.assign ((size_t) numChannels, 0.0);
    s2.assign ((size_t) numChannels, 0.0);
    reset();
    // This also ends any ramp under way by jumping to its target.
    gain.reset ((double) sampleRate, 0.1);
    updateCoefficients();
}

void MultiModeFilter::reset() noexcept
{
    std::fill (s1.begin(), s1.end(), 0.0);
    std::fill (s2.begin(), s2.end(), 0.0);
    history = {};
    historyEnd = 0;
    // A zero state is what a zeroed history would give, so there is nothing to rebuild.
    stateIsStale = false;
}

void MultiModeFilter::setCutoff (float cutoffHz, float newQ) noexcept
{
    cutoff = cutoffHz;
    q = newQ;
    updateCoefficients();
}

void MultiModeFilter::updateCoefficients() noexcept
{
    // 3.14 rather than pi: the shelf's voicing was tuned with this corner.
    omega = 2.0 * 3.14 * cornerBelowNyquist (cutoff, sampleRate);
    // Prewarps the corner for the bilinear transform. The tangent grows without bound toward
    // Nyquist, so the corner has to stay below it.
    const auto wa = twoFs * std::tan (omega * halfT);
    // twoFs * halfT is 1, so g is tan (omega * halfT): about 0.0655 for an omega of 6280 at 48
    // kHz.
    g = wa * halfT;
    // A larger q means less damping: 0.1 gives a twoR of 1.8, and 1 would leave none.
    R = 1.0 - q;
    twoR = 2.0 * R;
    h = 1.0 / (1.0 + twoR * g + g * g);

    // processChunk uses both forms on one state, so they must always be rebuilt together from the
    // same coefficients.
    steps = SvfSteps (g, twoR, h);
    twoSteps = SvfTwoSteps (steps);
}

void MultiModeFilter::settleAtGainDecibels (float newGainDb) noexcept
{
    setGainDecibels (newGainDb);
    // setGainDecibels returns early on an unchanged value, perhaps with the ramp still moving, so
    // the jump is made in either case.
    gain.setCurrentAndTargetValue (gain.getTargetValue());
}

float MultiModeFilter::gainTarget (float clampedDb) noexcept
{
    // The 1 is taken off because a shelf adds this share to its input: 0 dB gives 0, +6 dB about
    // 0.995 and -100 dB nearly -1.
    return (float) (std::pow (10.0, clampedDb * 0.05) - 1.0);
}

void MultiModeFilter::setGainDecibels (float newGainDb) noexcept
{
    const auto clamped = juce::jlimit (-100.0f, 100.0f, newGainDb);

    // The ramp's target always belongs to gainDb, so an unchanged value needs no new power.
    if (clamped == gainDb)
        return;

    gainDb = clamped;
    gain.setTargetValue (gainTarget (clamped));
}

void MultiModeFilter::followGainDecibels (float lowest, float highest, float last) noexcept
{
    lowest = juce::jlimit (-100.0f, 100.0f, lowest);
    highest = juce::jlimit (-100.0f, 100.0f, highest);
    last = juce::jlimit (-100.0f, 100.0f, last);

    // One by one, a value restarts the ramp when its target differs from the one before. The
    // targets rise with the value, so the run's targets all agree exactly when its extremes'
    // do; otherwise the ramp ends up restarted, from where it stands, toward the last target.
    if (lowest != highest)
    {
        const auto lastTarget = gainTarget (last);
        const auto lowestTarget = gainTarget (lowest);
        const auto other = lowestTarget != lastTarget ? lowestTarget : gainTarget (highest);

        if (other != lastTarget)
        {
            // The ramp ignores a target it already has. For a run of 0, 6, 0 dB starting from a
            // target of 0, the detour through 6 dB's target makes the second call restart the full
            // ramp time. No sample is taken in between, so the ramp's current value does not move.
            gain.setTargetValue (other);
            gain.setTargetValue (lastTarget);
        }
    }

    gainDb = last;
}

void MultiModeFilter::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    const auto shelf = mode == FilterMode::lowShelf || mode == FilterMode::bandShelf || mode == FilterMode::highShelf;
    // A target of 0 is not enough: while the ramp is still on its way there, the output differs
    // from the input.
    if (shelf && ! gain.isSmoothing() && gain.getTargetValue() == 0.0f)
    {
        remember (block);
        stateIsStale = true;
        return;
    }

    // Must come before remember: the rebuilt state has to end just before this block, whose
    // samples are yet to be filtered.
    if (stateIsStale)
        rebuildState (numChannels);

    // Must come before the chunks, which overwrite the input in place.
    remember (block);

    // The one gain ramp moves three steps per sample through the first channel and then the
    // second: the second starts 3 * numSamples steps further on.
    auto first = gain;
    auto second = gain;
    // Ends early once the ramp rests, since further steps would change nothing.
    for (size_t i = 0; i < 3 * numSamples && second.isSmoothing(); ++i)
        second.getNextValue();

    // The shelf modes use the first, second or third of a sample's three steps.
    const auto used = mode == FilterMode::bandShelf ? 0 : (mode == FilterMode::lowShelf ? 1 : 2);
    juce::SmoothedValue<float>* ramps[2] { &first, &second };

    chunks::forEachChunk (numSamples, [&] (size_t start, size_t n)
    {
        float* samples[2] {};
        for (size_t c = 0; c < numChannels; ++c)
            samples[c] = block.getChannelPointer (c) + start;

        chunks::Scratch gains;
        for (size_t c = 0; c < numChannels; ++c)
        {
            auto& ramp = *ramps[c];

            if (! ramp.isSmoothing())
            {
                std::fill (gains[c], gains[c] + n, ramp.getTargetValue());
                continue;
            }

            for (size_t i = 0; i < n; ++i)
            {
                float values[3];
                // All three steps are taken in every mode, so the ramp's speed does not depend on
                // the mode. If it comes to rest midway, the remaining calls return the target.
                for (auto& value : values)
                    value = ramp.getNextValue();

                gains[c][i] = values[used];
            }
        }

        const float* gainRows[2] { gains[0], gains[1] };

        // Fused multiply-adds, where the processor has them, shorten the states' chains.
        wideVectors::run ([&]
        {
            switch (mode)
            {
                case FilterMode::lowShelf:  processChunk<FilterMode::lowShelf> (samples, gainRows, numChannels, n); break;
                case FilterMode::highPass:  processChunk<FilterMode::highPass> (samples, gainRows, numChannels, n); break;
                case FilterMode::bandShelf: processChunk<FilterMode::bandShelf> (samples, gainRows, numChannels, n); break;
                case FilterMode::lowPass:   processChunk<FilterMode::lowPass> (samples, gainRows, numChannels, n); break;
                case FilterMode::highShelf: processChunk<FilterMode::highShelf> (samples, gainRows, numChannels, n); break;
            }
        });
    });

    // With two channels, second has taken the steps of both, 6 * numSamples in all; in mono, first
    // has taken 3 * numSamples.
    gain = numChannels > 1 ? second : first;
}

void MultiModeFilter::remember (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();
    const auto kept = std::min (numSamples, historyLength);
    // Of a block longer than the history only the end is kept, as the rest would be overwritten
    // anyway.
    const auto skipped = numSamples - kept;

    for (size_t c = 0; c < block.getNumChannels(); ++c)
    {
        const auto* samples = block.getChannelPointer (c) + skipped;
        // The copy wraps at the ring's end: with historyEnd at 1000 and 100 samples kept, 24 go to
        // the end, 76 to the start, and historyEnd becomes 76.
        const auto first = std::min (kept, historyLength - historyEnd);
        std::copy (samples, samples + first, history[c].begin() + (std::ptrdiff_t) historyEnd);
        std::copy (samples + first, samples + kept, history[c].begin());
    }

    historyEnd = (historyEnd + kept) % historyLength;
}

void MultiModeFilter::rebuildState (size_t numChannels) noexcept
{
    using Pair = chunks::DoublePair;

    const auto second = numChannels > 1 ? 1 : 0;
    Pair z1 {}, z2 {};

    for (size_t i = 0; i < historyLength; ++i)
    {
        // historyEnd is also the oldest sample's place, so the inputs are replayed in order, from
        // a zero state and with the present coefficients.
        const auto at = (historyEnd + i) % historyLength;
        steps.advance (Pair { history[0][at], history[(size_t) second][at] }, z1, z2);
    }

    for (size_t c = 0; c < numChannels; ++c)
    {
        s1[c] = z1[(int) c];
        s2[c] = z2[(int) c];
    }

    stateIsStale = false;
}

template <FilterMode filterMode>
void MultiModeFilter::processChunk (float* const* samples, const float* const* gains, size_t numChannels, size_t n) noexcept
{
    using Pair = chunks::DoublePair;

    float* io[2] { samples[0], samples[1] };
    const float* gainRow[2] { gains[0], gains[1] };
    // In mono, samples[1] is null and the second gain row unfilled, yet the loops below read both
    // rows, so pairing comes first.
    chunks::pairChannels (io, numChannels);
    chunks::pairChannels (gainRow, numChannels);

    const auto k = steps;
    const Pair twoRc { twoR, twoR };

    // A mono block's second lane repeats the first from the same state.
    const auto second = numChannels > 1 ? 1 : 0;
    Pair z1 { s1[0], s1[(size_t) second] };
    Pair z2 { s2[0], s2[(size_t) second] };

    // The mode's output from the sample, its gain step and the filter's response to it.
    const auto shape = [&] (Pair x, Pair gainStep, Pair filtered)
    {
        if constexpr (filterMode == FilterMode::lowShelf || filterMode == FilterMode::highShelf)
            return x + gainStep * filtered;
        else if constexpr (filterMode == FilterMode::bandShelf)
            return x + twoRc * filtered * gainStep;
        else
            return filtered;
    };

    constexpr auto lowOutput = filterMode == FilterMode::lowShelf || filterMode == FilterMode::lowPass;
    const auto two = twoSteps;
    // The high-pass row serves both highPass and highShelf.
    const auto& row = filterMode == FilterMode::bandShelf ? k.bp : (lowOutput ? k.lp : k.hp);
    const auto& secondRow = filterMode == FilterMode::bandShelf ? two.bp : (lowOutput ? two.lp : two.hp);

    size_t i = 0;
    for (; i + 1 < n; i += 2)
    {
        const Pair x0 { io[0][i], io[1][i] };
        const Pair x1 { io[0][i + 1], io[1][i + 1] };
        // Both outputs are computed from the state before x0, the second row taking x0 and x1
        // together. The state may therefore advance only after both are done.
        const auto y0 = shape (x0, Pair { gainRow[0][i], gainRow[1][i] }, SvfSteps::apply (row, x0, z1, z2));
        const auto y1 = shape (x1, Pair { gainRow[0][i + 1], gainRow[1][i + 1] }, SvfTwoSteps::apply (secondRow, x0, x1, z1, z2));
        two.advance (x0, x1, z1, z2);

        io[0][i] = (float) y0[0];
        io[1][i] = (float) y0[1];
        io[0][i + 1] = (float) y1[0];
        io[1][i + 1] = (float) y1[1];
    }

    // Takes the last sample of an odd chunk: with n = 5, two pairs run and i = 4 is left.
    for (; i < n; ++i)
    {
        const Pair x { io[0][i], io[1][i] };
        const auto y = shape (x, Pair { gainRow[0][i], gainRow[1][i] }, SvfSteps::apply (row, x, z1, z2));
        k.advance (x, z1, z2);

        io[0][i] = (float) y[0];
        io[1][i] = (float) y[1];
    }

    // In mono, s1 and s2 may hold a single entry, so the repeated lane is not written back.
    for (size_t c = 0; c < numChannels; ++c)
    {
        s1[c] = z1[(int) c];
        s2[c] = z2[(int) c];
    }
}
