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
} // namespace

void ToneSetup::prepare (const OversamplingChoice& choice, double hostSampleRate, int maxBlockSize, int numChannels,
                         const ParameterPointers& parameters, bool restAtCurrentSettings)
{
    const auto offlineFactor = choice.factorFor (true);
    if (offlineFactor == choice.playing)
        offline.reset();
    else if (offline == nullptr)
        offline = std::make_unique<Path>();

    // Every path is delayed to where the default 4x chain, reporting its oversampler's latency
    // of 4 samples, puts its output: so renders at any factor line up with each other and with
    // what sessions have always had, to the nearest sample. The reported latency is what the
    // slowest path needs.
    const auto byDefault = measureDelay (hostSampleRate, (int) Oversampler::defaultFactor);
    const auto unreported = byDefault.lowFrequency - byDefault.reportedByDefault;
    latency = 0;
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
        latency = juce::jmax (latency, juce::roundToInt (path->delay - unreported));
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
