#pragma once

#include "plugin/OversamplingChoice.h"
#include "plugin/dsp/BlockDelay.h"
#include "plugin/dsp/ToneEngine.h"

#include <atomic>
#include <memory>

struct ParameterPointers;

// The tone chain as an instance runs it for one oversampling choice: an engine at the playing
// factor and, where offline renders take another factor, a second engine for them. Both come out
// at one latency, the slower one's: the faster path is padded to it, so that what a host renders
// offline lines up with what it plays even when the host does not ask for the latency again on
// switching. The dry path's delay matches that latency.
class ToneSetup
{
public:
    // Readies the engines for the choice, reusing those already there, and clears every delay.
    // With restAtCurrentSettings the engines start at rest at the parameters' current values
    // (for a setup that takes over from another mid-stream); otherwise they keep their targets
    // as ToneEngine::prepare does. Allocates: never on the audio thread.
    void prepare (const OversamplingChoice& choice, double hostSampleRate, int maxBlockSize, int numChannels,
                  const ParameterPointers& parameters, bool restAtCurrentSettings);

    ToneEngine& engineFor (bool nonRealtime) noexcept { return pathFor (nonRealtime).engine; }

    // True when offline renders run on an engine of their own.
    bool hasOfflinePath() const noexcept { return offline != nullptr; }

    // Where the host switches between playing and rendering offline mid-stream (an LV2 host's
    // free-wheeling, a VST3 host's export), the path that takes over last ran long ago: it
    // starts again from silence, at the parameters' current values with no glide toward them.
    // Audio thread; lock- and allocation-free.
    void takeOver (bool nonRealtime) noexcept;

    // Delays the first numSamples of numChannels channels of what the engine for nonRealtime
    // gave by that path's padding (nothing for the path with the longer latency).
    void pad (bool nonRealtime, juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    // In whole host samples, as reported to the host and as the dry path is delayed.
    int getLatency() const noexcept { return latency; }

    // The latency a setup prepared for the choice at the rate has. Off the audio thread.
    static int latencyFor (const OversamplingChoice& choice, double hostSampleRate);

    BlockDelay dryDelay;

    // The next in ToneSetupHandover's list of retired setups.
    ToneSetup* nextRetired = nullptr;

private:
    struct Path
    {
        ToneEngine engine;
        double delay = 0.0; // at low frequencies and neutral settings, before the padding
        BlockDelay padding;
        int paddingLength = 0;
    };

    Path& pathFor (bool nonRealtime) noexcept { return nonRealtime && offline != nullptr ? *offline : live; }

    Path live;
    std::unique_ptr<Path> offline;
    int latency = 0;
};

// Hands a setup built off the audio thread to the audio thread, and the setups it replaces back
// for deleting, without a lock or a deallocation on the audio thread.
// Threading: publish and clear from one thread at a time, never the audio thread; take and retire
// from the audio thread only (clear also while it is not processing).
class ToneSetupHandover
{
public:
    ToneSetupHandover() = default;
    ~ToneSetupHandover() { clear(); }
    ToneSetupHandover (const ToneSetupHandover&) = delete;
    ToneSetupHandover& operator= (const ToneSetupHandover&) = delete;

    // Offers the setup to the audio thread in place of any offered one not yet taken (which is
    // deleted), and deletes the setups retired so far.
    void publish (std::unique_ptr<ToneSetup> setup);

    // The newest setup offered, which the caller then owns; null when none is waiting.
    ToneSetup* take() noexcept { return offered.exchange (nullptr, std::memory_order_acq_rel); }

    // Hands back a setup the audio thread no longer runs; it is deleted at the next publish or
    // clear. Null is ignored.
    void retire (ToneSetup* setup) noexcept;

    // Deletes what is offered and what is retired.
    void clear();

private:
    void deleteRetired();

    std::atomic<ToneSetup*> offered { nullptr };
    std::atomic<ToneSetup*> retired { nullptr }; // a list linked through nextRetired
};

// What the audio thread runs, and how another setup (a changed choice) or the running setup's
// other path (the host switching between playing and rendering offline) takes over from it.
// While sound plays the output dips to silence for a few milliseconds and the swap comes at the
// sample where the fade-out ends, at any block size: the two outputs differ by a fraction of a
// sample, which a crossfade would comb. Over silence the swap comes at once.
// Threading: prepare and offer on the message thread, never both at once; prepare and the
// destructor only while no block is processed. Everything else on the audio thread, except
// getRunningLatency, which any thread may ask.
class SetupSwitch
{
public:
    // Readies the running setup in place for the choice, dropping whatever was on its way.
    // Allocates.
    void prepare (const OversamplingChoice& choice, double hostSampleRate, int maxBlockSize, int numChannels,
                  const ParameterPointers& parameters, bool nonRealtime);

    // Hands the audio thread a setup prepared to take over at the current settings.
    void offer (std::unique_ptr<ToneSetup> next) { handover.publish (std::move (next)); }

    struct Stretch
    {
        int length;      // samples to process before a swap could come
        bool newSetup;   // another setup took over at the stretch's start
    };

    // At the start of a stretch of at most `available` samples: takes what is offered, follows
    // the host's mode, and swaps once the fade-out has ended, or at once while the output
    // rests in silence. Lock- and allocation-free.
    Stretch beginStretch (bool nonRealtime, bool resting, int available) noexcept;

    // Null until the first prepare.
    ToneSetup* running() noexcept { return setup.get(); }
    const ToneSetup* running() const noexcept { return setup.get(); }
    // The engine heard now.
    ToneEngine& engine() noexcept { return setup->engineFor (runsNonRealtime); }
    const ToneEngine& engine() const noexcept { return setup->engineFor (runsNonRealtime); }
    bool runsOffline() const noexcept { return runsNonRealtime; }

    // Applies the dip's gain to the stretch just processed.
    void applyDip (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    // A fade out or back in under way.
    bool isDipping() const noexcept { return fadeSamplesLeft > 0 || dipGain != 1.0f; }

    // The latency of the setup heard now, for a host that reads it as the audio runs (an LV2
    // host's latency port); what the host was told may already be the next setup's.
    int getRunningLatency() const noexcept { return runningLatency.load (std::memory_order_relaxed); }

private:
    void fadeTo (float target) noexcept;

    std::unique_ptr<ToneSetup> setup;
    std::unique_ptr<ToneSetup> waiting; // taken from the handover, waiting for the fade-out
    ToneSetupHandover handover;
    bool runsNonRealtime = false;
    std::atomic<int> runningLatency { 0 };

    // The dip: a linear fade of fadeLength samples from full level to silence or back.
    int fadeLength = 1;
    float dipGain = 1.0f;
    float dipTarget = 1.0f;
    int fadeSamplesLeft = 0;
};
