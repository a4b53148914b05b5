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

    // Where the host switches between playing and rendering offline mid-stream (an LV2 host's
    // free-wheeling), the path that takes over last ran long ago: it starts again from silence.
    // Audio thread; lock- and allocation-free.
    void takeOver (bool nonRealtime) noexcept;

    // Delays the first numSamples of numChannels channels of what the engine for nonRealtime
    // gave by that path's padding (nothing for the path with the longer latency).
    void pad (bool nonRealtime, juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    // In whole host samples, as reported to the host and as the dry path is delayed.
    int getLatency() const noexcept { return latency; }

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
