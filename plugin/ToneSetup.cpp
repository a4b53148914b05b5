#include "plugin/ToneSetup.h"

#include "plugin/ParameterPointers.h"

#include <map>
#include <mutex>

namespace
{
// How late the chain's output is at low frequencies at neutral settings, in host samples: the
// centre of its response to an impulse (its group delay at 0 Hz). Beside the oversampler's
// latency the filters add about a sample, differently at each factor and rate, so it is
// measured: once per rate and factor for the whole module, off the audio thread.
struct ChainDelay
{
    double lowFrequency;      // host samples
    int reportedByDefault;    // the oversampler's latency to the nearest sample
};

ChainDelay measureDelay (double hostSampleRate, int factor)
{
    static std::mutex cacheLock;
    static std::map<std::pair<double, int>, ChainDelay> cache;
    const std::scoped_lock lock (cacheLock);
    const auto key = std::make_pair (hostSampleRate, factor);
    if (const auto known = cache.find (key); known != cache.end())
        return known->second;

    constexpr int length = 4096;
    ToneEngine engine;
    engine.setTargets ({});
    engine.prepare (hostSampleRate, length, 1, factor);
    juce::AudioBuffer<float> impulse (1, length);
    juce::dsp::AudioBlock<float> block (impulse);
    // A new engine glides up to its settings first.
    for (int glided = 0; engine.isGliding() && glided < 100; ++glided)
    {
        impulse.clear();
        engine.process (block);
    }
    impulse.clear();
    impulse.setSample (0, 0, 0.1f);
    engine.process (block);
    double sum = 0.0, moment = 0.0;
    for (int i = 0; i < length; ++i)
    {
        sum += impulse.getSample (0, i);
        moment += i * (double) impulse.getSample (0, i);
    }
    return cache[key] = { moment / sum, juce::roundToInt (engine.getLatencyInSamples()) };
}

// Every path is delayed to where the default 4x chain, reporting its oversampler's latency of
// 4 samples, puts its output: so renders at any factor line up with each other and with what
// sessions have always had, to the nearest sample. This is how much of the default chain's
// delay goes unreported.
double unreportedDelay (double hostSampleRate)
{
    const auto byDefault = measureDelay (hostSampleRate, (int) Oversampler::defaultFactor);
    return byDefault.lowFrequency - byDefault.reportedByDefault;
}

int latencyOfFactor (double hostSampleRate, int factor)
{
    return juce::roundToInt (measureDelay (hostSampleRate, factor).lowFrequency - unreportedDelay (hostSampleRate));
}
} // namespace

int ToneSetup::latencyFor (const OversamplingChoice& choice, double hostSampleRate)
{
    // What the slowest path needs; a path that is early (1x) waits for none.
    return juce::jmax (0, latencyOfFactor (hostSampleRate, choice.playing), latencyOfFactor (hostSampleRate, choice.factorFor (true)));
}

void ToneSetup::prepare (const OversamplingChoice& choice, double hostSampleRate, int maxBlockSize, int numChannels,
                         const ParameterPointers& parameters, bool restAtCurrentSettings)
{
    const auto offlineFactor = choice.factorFor (true);
    if (offlineFactor == choice.playing)
        offline.reset();
    else if (offline == nullptr)
        offline = std::make_unique<Path>();

    const auto unreported = unreportedDelay (hostSampleRate);
    latency = latencyFor (choice, hostSampleRate);
    for (auto* path : { &live, offline.get() })
    {
        if (path == nullptr)
            continue;
        const auto factor = path == &live ? choice.playing : offlineFactor;
        path->engine.bindParameters (parameters);
        if (restAtCurrentSettings)
            path->engine.updateParameters();
        path->engine.prepare (hostSampleRate, maxBlockSize, numChannels, factor);
        path->delay = measureDelay (hostSampleRate, factor).lowFrequency;
    }

    for (auto* path : { &live, offline.get() })
    {
        if (path == nullptr)
            continue;
        path->paddingLength = juce::jmax (0, juce::roundToInt (latency + unreported - path->delay));
        if (path->paddingLength > 0)
            path->padding.prepare (numChannels, maxBlockSize, path->paddingLength);
    }
    dryDelay.prepare (numChannels, maxBlockSize, latency);
}

void ToneSetup::takeOver (bool nonRealtime) noexcept
{
    if (offline == nullptr)
        return; // one path for both
    auto& path = pathFor (nonRealtime);
    path.engine.updateParameters();
    path.engine.settle();
    path.engine.clearState();
    if (path.paddingLength > 0)
        path.padding.clear();
}

void ToneSetup::pad (bool nonRealtime, juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (auto& path = pathFor (nonRealtime); path.paddingLength > 0)
        path.padding.process (buffer, numChannels, numSamples);
}

void ToneSetupHandover::publish (std::unique_ptr<ToneSetup> setup)
{
    deleteRetired();
    delete offered.exchange (setup.release(), std::memory_order_acq_rel);
}

void ToneSetupHandover::retire (ToneSetup* setup) noexcept
{
    if (setup == nullptr)
        return;
    setup->nextRetired = retired.load (std::memory_order_relaxed);
    while (! retired.compare_exchange_weak (setup->nextRetired, setup, std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

void ToneSetupHandover::clear()
{
    delete offered.exchange (nullptr, std::memory_order_acq_rel);
    deleteRetired();
}

void ToneSetupHandover::deleteRetired()
{
    // The whole list at once: the audio thread only ever adds at its head.
    for (auto* setup = retired.exchange (nullptr, std::memory_order_acquire); setup != nullptr;)
        delete std::exchange (setup, setup->nextRetired);
}

void SetupSwitch::prepare (const OversamplingChoice& choice, double hostSampleRate, int maxBlockSize, int numChannels,
                           const ParameterPointers& parameters, bool nonRealtime)
{
    handover.clear();
    waiting.reset();
    if (setup == nullptr)
        setup = std::make_unique<ToneSetup>();
    setup->prepare (choice, hostSampleRate, maxBlockSize, numChannels, parameters, false);
    runningLatency.store (setup->getLatency(), std::memory_order_relaxed);
    runsNonRealtime = nonRealtime;

    fadeLength = juce::jmax (1, juce::roundToInt (0.005 * hostSampleRate));
    dipGain = dipTarget = 1.0f;
    fadeSamplesLeft = 0;
}

SetupSwitch::Stretch SetupSwitch::beginStretch (bool nonRealtime, bool resting, int available) noexcept
{
    // The newest offer replaces one still waiting.
    if (auto* offered = handover.take())
    {
        handover.retire (waiting.release());
        waiting.reset (offered);
    }

    const bool pathChanges = nonRealtime != runsNonRealtime;
    if (waiting == nullptr && ! (pathChanges && setup->hasOfflinePath()))
    {
        runsNonRealtime = nonRealtime; // both modes run the same path
        if (dipTarget == 0.0f)
            fadeTo (1.0f); // what was waiting went away
        return { available, false };
    }

    // Sound fades out first, and the swap waits for the sample where the fade ends.
    if (! resting && dipGain > 0.0f)
    {
        if (dipTarget != 0.0f)
            fadeTo (0.0f);
        return { juce::jmin (available, fadeSamplesLeft), false };
    }

    const bool newSetup = waiting != nullptr;
    if (newSetup)
    {
        handover.retire (setup.release());
        setup = std::move (waiting);
        runningLatency.store (setup->getLatency(), std::memory_order_relaxed);
    }
    else
    {
        setup->takeOver (nonRealtime);
    }
    runsNonRealtime = nonRealtime;
    fadeTo (1.0f);
    return { available, newSetup };
}

void SetupSwitch::fadeTo (float target) noexcept
{
    dipTarget = target;
    fadeSamplesLeft = juce::roundToInt (std::abs (target - dipGain) * (float) fadeLength);
    if (fadeSamplesLeft == 0)
        dipGain = target;
}

void SetupSwitch::applyDip (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (dipGain == 1.0f && fadeSamplesLeft == 0)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        if (fadeSamplesLeft > 0)
        {
            dipGain += (dipTarget - dipGain) / (float) fadeSamplesLeft;
            if (--fadeSamplesLeft == 0)
                dipGain = dipTarget;
        }
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.getWritePointer (channel)[i] *= dipGain;
    }
}
