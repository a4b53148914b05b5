/*
 * Cuts the input into steps of equal length, sums each step's filtered energy and turns the ring
 * of recent steps into one gated loudness per programme. Sound and silence fill the same step
 * counter, so the two kinds of call can alternate within a step. Whichever call completes a step
 * runs finishStep, which stores the energy and recomputes the loudness. The step length depends on
 * the rate, so prepare comes before measuring.
 */
#include "plugin/dsp/LoudnessMeter.h"

#include "plugin/dsp/NonFinite.h"

#include <cmath>

namespace
{
// BS.1770's loudness of a mean square z (channels summed, each weighted 1): -0.691 + 10 log10 z.
// The offset makes a 1 kHz sine read its RMS level: the K-weighting lifts 1 kHz by 0.691 dB.
constexpr double offsetDb = -0.691;
}

void LoudnessMeter::prepare (double sampleRate) noexcept
{
    weighting.prepare (sampleRate);
    // 4410 samples at 44.1 kHz. A length of 0 would keep the measuring loops from ever advancing.
    stepLength = juce::jmax (1, (int) std::lround (sampleRate * stepSeconds));
    reset();
}

void LoudnessMeter::reset() noexcept
{
    weighting.reset();
    stepFill = 0;
    steps = 0;
    stepEnergy.fill (0.0);
    for (auto& ring : history)
        ring.fill (0.0);
    loudness.fill (std::nullopt);
}

void LoudnessMeter::process (const std::array<const juce::AudioBuffer<float>*, maxProgrammes>& programmes, int numProgrammes,
                             int numChannels, int numSamples) noexcept
{
    // The filter's four lanes: programme p's channel c in lane 2 p + c; a lane not measured
    // repeats a measured one.
    std::array<const float*, KWeighting::maxChannels> lanes {};
    for (int lane = 0; lane < (int) lanes.size(); ++lane)
    {
        // One stereo programme fills lanes 2 and 3 with its channels 0 and 1 again; one mono
        // programme fills all four with channel 0.
        const auto programme = juce::jmin (lane / maxChannels, numProgrammes - 1);
        lanes[(size_t) lane] = programmes[(size_t) programme]->getReadPointer (juce::jmin (lane % maxChannels, numChannels - 1));
    }

    for (int done = 0; done < numSamples;)
    {
        // Stops at the step's end: with 4000 of 4410 samples filled, a block of 512 is taken as
        // 410 and then 102.
        const auto take = juce::jmin (numSamples - done, stepLength - stepFill);
        std::array<const float*, KWeighting::maxChannels> from {};
        for (size_t lane = 0; lane < lanes.size(); ++lane)
            from[lane] = lanes[lane] + done;
        std::array<double, KWeighting::maxChannels> energies {};
        weighting.addEnergy (from, (size_t) take, energies);

        if (nonFinite::allFinite (energies))
        {
            for (int p = 0; p < numProgrammes; ++p)
                for (int c = 0; c < numChannels; ++c)
                    stepEnergy[(size_t) p] += energies[(size_t) (p * maxChannels + c)];
        }
        else
        {
            // The reset clears all lanes, so one bad channel drops this stretch for every
            // programme. The step still fills below, which keeps its timing.
            weighting.reset();
        }

        done += take;
        stepFill += take;
        if (stepFill == stepLength)
            finishStep();
    }
}

void LoudnessMeter::processSilence (int numSamples) noexcept
{
    // Energy already gathered in the current step stays.
    weighting.reset();
    for (int done = 0; done < numSamples;)
    {
        const auto take = juce::jmin (numSamples - done, stepLength - stepFill);
        done += take;
        stepFill += take;
        if (stepFill == stepLength)
            finishStep();
    }
}

void LoudnessMeter::finishStep() noexcept
{
    const auto newest = (size_t) (steps % stepsPerWindow);
    for (size_t p = 0; p < (size_t) maxProgrammes; ++p)
        history[p][newest] = stepEnergy[p];
    stepEnergy.fill (0.0);
    stepFill = 0;
    ++steps;

    // Mean squares of the blocks that lie wholly in the window, the oldest first.
    const auto blockSamples = (double) (stepsPerBlock * stepLength);
    // The gate as a mean square, about 1.17e-7, spares a logarithm per block.
    const auto gate = std::pow (10.0, ((double) gateLufs - offsetDb) / 10.0);
    for (size_t p = 0; p < (size_t) maxProgrammes; ++p)
    {
        double sum = 0.0;
        int counted = 0;
        for (int block = 0; block + stepsPerBlock <= stepsPerWindow; ++block)
        {
            double energy = 0.0;
            // steps has already moved on, so it points at the oldest slot: after 31 steps, block 0
            // reads slots 1 to 4 and block 26 reads 27, 28, 29 and 0.
            for (int s = 0; s < stepsPerBlock; ++s)
                energy += history[p][(size_t) ((steps + block + s) % stepsPerWindow)];
            if (const auto meanSquare = energy / blockSamples; meanSquare > gate)
            {
                sum += meanSquare;
                ++counted;
            }
        }
        loudness[p] = counted > 0 ? std::optional<float> ((float) (offsetDb + 10.0 * std::log10 (sum / counted))) : std::nullopt;
    }
}
