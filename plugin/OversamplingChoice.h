#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <optional>

// How far an instance oversamples its tone chain: one factor while playing, and one for offline
// renders, which by default is the same. Both are settings of the instance, kept as properties of
// its settings node and written only once a user chooses; a node without them, or with a value
// that is not a choice, gives the defaults.
struct OversamplingChoice
{
    static constexpr std::array<int, 4> playingFactors { 1, 2, 4, 8 };
    static constexpr int sameAsPlaying = 0;
    static constexpr std::array<int, 4> offlineFactors { sameAsPlaying, 4, 8, 16 };

    static const juce::Identifier playingProperty;
    static const juce::Identifier offlineProperty;

    int playing = 4;
    int offline = sameAsPlaying;

    static OversamplingChoice readFrom (const juce::ValueTree& settings);

    // True when both factors are among those offered; nothing else is ever set.
    bool isOffered() const noexcept;

    // The choice under which an offline render runs at the factor: a playing factor as it is,
    // one offered only offline beside the default playing factor; none for any other factor.
    static std::optional<OversamplingChoice> forOfflineRender (int factor);
    // Every factor an offline render can run at, in words: "1, 2, 4, 8 or 16".
    static juce::String describeOfflineRenderFactors();

    // The factor for a host that renders in real time or not.
    int factorFor (bool nonRealtime) const noexcept { return nonRealtime && offline != sameAsPlaying ? offline : playing; }

    bool operator== (const OversamplingChoice& other) const noexcept { return playing == other.playing && offline == other.offline; }
    bool operator!= (const OversamplingChoice& other) const noexcept { return ! (*this == other); }
};
