/*
 * Raises a host block to the oversampled rate, runs it in place through Weight, two Ignite passes,
 * Heat, a top-end low-pass, Air with a limiter, and Punch, then brings it back down. Filter and
 * follower state is kept per channel between calls, and the controls move through ramps with one
 * slot per channel, which allows at most two channels. Call prepare, then setTargets, then
 * process: the Heat gain ramp rests at zero until it gets a target, and process divides by it.
 */
#include "ReferenceChain.h"

#include <cmath>

namespace reference
{
    namespace
    {
        constexpr auto pi = juce::MathConstants<float>::pi;

        void resetRamp (Ramp& ramp, double sampleRate, double seconds)
        {
            for (auto& slot : ramp)
                slot.reset (sampleRate, seconds);
        }

        // Both slots get the target, in mono too; each advances as its own channel's loop draws
        // values, so the channels ramp alike.
        void setRampTarget (Ramp& ramp, float target)
        {
            for (auto& slot : ramp)
                slot.setTargetValue (target);
        }

        void restRamp (Ramp& ramp, float value)
        {
            for (auto& slot : ramp)
                slot.setCurrentAndTargetValue (value);
        }
    }

    //==========================================================================
    void ShelfFilter::prepare (double newSampleRate, int numChannels)
    {
        sampleRate = (float) newSampleRate;
        halfT = 0.5 / sampleRate;
        twoFs = 2.0 * sampleRate;
        s1.assign ((size_t) numChannels, 0.0);
        s2.assign ((size_t) numChannels, 0.0);
        // The reset keeps the ramp's target and gainDb is left alone, so the two still agree for
        // the early return in setGainDecibels.
        gain.reset ((double) sampleRate, 0.1);

        // Corner 4 kHz (with 3.14 for pi) and damping 0.01.
        q = 0.01f;
        const double omega = 2.0 * 3.14 * 4000.0f;
        // The tangent prewarps the corner. At 176400 Hz, omega * halfT is about 0.0712, g about
        // 0.0713 and h about 0.872.
        const auto wa = twoFs * std::tan (omega * halfT);
        g = wa * halfT;
        twoR = 2.0 * (1.0 - q);
        h = 1.0 / (1.0 + twoR * g + g * g);
    }

    void ShelfFilter::setGainDecibels (float newGainDb)
    {
        const auto clamped = juce::jlimit (-100.0f, 100.0f, newGainDb);
        // Ignite calls this for each sample; a repeated value returns here and leaves the ramp
        // running.
        if (clamped == gainDb)
            return;

        gainDb = clamped;
        // Stored as gain minus one, since process adds the high-pass to the dry sample: 0 dB gives
        // 0 and changes nothing, 2 dB gives about 0.259.
        gain.setTargetValue ((float) (std::pow (10.0, clamped * 0.05) - 1.0));
    }

    void ShelfFilter::process (juce::dsp::AudioBlock<float>& block)
    {
        for (size_t c = 0; c < block.getNumChannels(); ++c)
        {
            auto* samples = block.getChannelPointer (c);

            for (size_t i = 0; i < block.getNumSamples(); ++i)
            {
                const double x = samples[i];
                const auto hp = (x - twoR * s1[c] - g * s1[c] - s2[c]) * h;
                const auto bp = g * hp + s1[c];
                const auto lp = g * bp + s2[c];

                // Three steps per sample: the 17640 steps at 176400 Hz last 5880 samples. The
                // channels share this ramp, so the second carries on where the first stopped.
                gain.getNextValue();
                gain.getNextValue();
                const auto g3 = gain.getNextValue();

                s1[c] = g * hp + bp;
                s2[c] = g * bp + lp;

                samples[i] = (float) (x + g3 * hp);
            }
        }
    }

    //==========================================================================
    void Ignite::prepare (double sampleRate, int numChannels)
    {
        envelope.assign ((size_t) numChannels, 0.0f);
        coefficient = std::exp (-1.0f / (0.001f * 20.0f * (float) sampleRate));
        resetRamp (lift, sampleRate, 0.02);
        resetRamp (shelfDb, sampleRate, 0.02);
        filter.prepare (sampleRate, numChannels);
    }

    void Ignite::process (juce::dsp::AudioBlock<float>& block)
    {
        for (size_t c = 0; c < block.getNumChannels(); ++c)
        {
            auto* samples = block.getChannelPointer (c);
            auto& e = envelope[c];

            for (size_t i = 0; i < block.getNumSamples(); ++i)
            {
                const auto x = samples[i];
                const auto v = lift[c].getNextValue();
                // The filter runs once, after these loops, so it sees just the last value set in
                // the block. While shelfDb moves, the result therefore depends on the block size.
                filter.setGainDecibels (shelfDb[c].getNextValue());

                e = e + (1.0f - coefficient) * (x * x - e);

                auto r = std::sqrt (e + 1e-20f);
                // Holds silence at -180 dB, so the logarithm never sees zero.
                if (r < 1e-9f)
                    r = 1e-9f;

                const auto level = 20.0f * std::log10 (r);
                // k is 0 up to -40 dB and 1 from -6 dB; -23 dB gives 0.5.
                const auto k = juce::jlimit (0.0f, 1.0f, (level - -40.0f) / (-6.0f - -40.0f));

                // Works out to x * (1 + 0.6 * v * v * (1 - k)), which lifts quiet material and
                // leaves loud material alone. With v at 1.5 and k at 0 the gain is 2.35.
                samples[i] = (1.0f - v) * x + v * x * (1.0f + v * 0.6f * (1.0f - k));
            }
        }

        filter.process (block);
    }

    //==========================================================================
    void ToneChain::prepare (double hostSampleRate, int maxBlockSize, int numChannels, int factor)
    {
        // JUCE counts 2x stages; with none it copies.
        oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
            (size_t) numChannels, (size_t) std::log2 (factor), juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        oversampler->initProcessing ((size_t) maxBlockSize);

        const auto fs = factor * hostSampleRate;
        const juce::dsp::ProcessSpec setup { fs, (juce::uint32) (factor * maxBlockSize), (juce::uint32) numChannels };

        igniteFirst.prepare (fs, numChannels);
        igniteSecond.prepare (fs, numChannels);

        punchLow.assign ((size_t) numChannels, 0.0f);
        punchFast.assign ((size_t) numChannels, 0.0f);
        punchSlow.assign ((size_t) numChannels, 0.0f);
        resetRamp (punchAmount, fs, 0.02);
        punchA = std::exp (-753.98224f / (float) fs);
        punchCf = std::exp (-1.0f / (0.002f * (float) fs));
        punchCs = std::exp (-1.0f / (0.08f * (float) fs));

        resetRamp (airGain, fs, 0.02);
        // Air goes back to unity gain and fully dry on each prepare, while the other ramps keep
        // their last targets.
        restRamp (airGain, 1.0f);
        resetRamp (airMix, fs, 0.02);
        restRamp (airMix, 0.0f);
        for (auto& filter : airCrossover)
        {
            filter.prepare (setup);
            filter.setCutoffFrequency (8000.0f);
        }

        topEndFilter.prepare (setup);
        topEndFilter.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
        topEndFilter.setCutoffFrequency (20000.0f);

        for (auto& filter : weightCrossover)
        {
            filter.prepare (setup);
            filter.setCutoffFrequency (500.0f);
        }

        resetRamp (weightDrive, fs, 0.01);
        resetRamp (weightMix, fs, 0.01);
        resetRamp (heatGain, fs, 0.01);
        resetRamp (heatMix, fs, 0.01);
    }

    void ToneChain::setTargets (const ToneSettings& s)
    {
        setRampTarget (weightDrive, juce::Decibels::decibelsToGain (s.weight * 0.4f * 0.05f));
        setRampTarget (weightMix, s.weight * 0.4f * 0.01f);

        // The two passes split the control's range: the first is full at 50, where the second
        // starts. At 75 their lifts are 1.5 and 0.75. The second pass gets no shelf target and
        // stays at 0 dB.
        setRampTarget (igniteFirst.lift, juce::jlimit (0.0f, 100.0f, 2.0f * s.ignite) * 0.015f);
        setRampTarget (igniteFirst.shelfDb, 2.0f * s.ignite * 0.01f);
        setRampTarget (igniteSecond.lift, juce::jlimit (0.0f, 100.0f, (s.ignite - 50.0f) * 100.0f / 50.0f) * 0.015f);

        setRampTarget (punchAmount, juce::jlimit (0.0f, 1.0f, s.punch));

        setRampTarget (airGain, juce::Decibels::decibelsToGain (s.air * 0.8f));
        // The mix is a switch, which the ramp turns into a 20 ms crossfade.
        setRampTarget (airMix, s.air * 0.8f > 0.0f ? 1.0f : 0.0f);

        setRampTarget (heatGain, juce::Decibels::decibelsToGain (s.heat));
        setRampTarget (heatMix, s.heat / 30.0f);
        // Full heat (30) brings the cutoff down to 16 kHz. It moves at once, without a ramp.
        topEndFilter.setCutoffFrequency (20000.0f - s.heat * 4000.0f / 30.0f);
    }

    void ToneChain::process (juce::dsp::AudioBlock<float>& hostBlock)
    {
        juce::ScopedNoDenormals noDenormals;

        // The block views the oversampler's own buffer, so what the stages write here is what
        // processSamplesDown reads.
        auto block = oversampler->processSamplesUp (hostBlock).getSubsetChannelBlock (0, hostBlock.getNumChannels());
        const auto numChannels = block.getNumChannels();
        const auto numSamples = block.getNumSamples();

        // Weight
        for (size_t c = 0; c < numChannels; ++c)
        {
            auto* samples = block.getChannelPointer (c);
            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto x = samples[i];
                const auto d = weightDrive[c].getNextValue();
                const auto m = weightMix[c].getNextValue();
                float low, high;
                weightCrossover[c].processSample ((int) c, x, low, high);
                const auto t = std::atan (d * low) * pi;
                const auto u = (1.0f - m) * low + m * t;
                // Adds only the difference that the saturation made, so a mix of 0 returns x
                // itself, free of the crossover's phase shift.
                samples[i] = (u - low) + x;
            }
        }

        igniteFirst.process (block);
        igniteSecond.process (block);

        // Heat
        for (size_t c = 0; c < numChannels; ++c)
        {
            auto* samples = block.getChannelPointer (c);
            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto a = heatGain[c].getNextValue() * 0.12f;
                // Undoes the drive for small signals, whose wet gain stays near pi / 2 at any
                // heat, while the ceiling falls: at 30 dB a is about 3.79 and the wet peak about
                // 0.65.
                const auto k = 0.5f / a;
                const auto m = heatMix[c].getNextValue();
                const auto xs = samples[i] * 0.96f;
                const auto t = std::atan (xs * a) * pi * k;
                samples[i] = (1.0f - m) * xs + t * m;
            }
        }

        topEndFilter.process (juce::dsp::ProcessContextReplacing<float> (block));

        // Air, then the fixed limiter
        for (size_t c = 0; c < numChannels; ++c)
        {
            auto* samples = block.getChannelPointer (c);
            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto x = samples[i];
                const auto g = airGain[c].getNextValue();
                const auto m = airMix[c].getNextValue();
                float low, high;
                airCrossover[c].processSample ((int) c, x, low, high);
                const auto s = std::tanh (high * g);
                const auto r = (s * 1.2f + low) * 0.92f;
                auto y = (1.0f - m) * x + r * m;

                // The limit also holds with Air at 0. It sits before Punch, whose gain can lift
                // peaks above 0.96 again.
                if (y > 0.96f)
                    y = 0.96f;
                else if (y < -0.96f)
                    y = -0.96f;

                samples[i] = y;
            }
        }

        // Punch
        for (size_t c = 0; c < numChannels; ++c)
        {
            auto* samples = block.getChannelPointer (c);
            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto x = samples[i];
                const auto p = punchAmount[c].getNextValue();
                punchLow[c] = (x - punchLow[c]) * (1.0f - punchA) + punchLow[c];
                const auto d = x - punchLow[c];
                const auto e = d * d;
                punchFast[c] = (1.0f - punchCf) * (e - punchFast[c]) + punchFast[c];
                punchSlow[c] = (1.0f - punchCs) * (e - punchSlow[c]) + punchSlow[c];
                const auto f = std::sqrt (punchFast[c]);
                const auto s = std::sqrt (punchSlow[c]);
                // An onset lifts the 2 ms follower above the 80 ms one, and taking their ratio
                // makes t independent of level. With f at 0.4 and s at 0.2, t is 0.5 and full
                // punch gives a gain of 1.7. In a decay s leads, and the gain is 1.
                const auto t = f > s ? 1.0f - s / std::max (f, 1e-6f) : 0.0f;
                const auto gain = std::min (p * 1.4f * t + 1.0f, 4.0f);
                samples[i] = x * gain;
            }
        }

        oversampler->processSamplesDown (hostBlock);
    }
}
