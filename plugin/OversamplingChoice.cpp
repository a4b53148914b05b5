/*
 * Turns stored properties and requested render factors into pairs of oversampling factors that are
 * in the two offered lists. Reading from a settings node and building a choice for an offline
 * render both test membership through the same helper, and whatever fails the test becomes a
 * default or no choice.
 */
#include "plugin/OversamplingChoice.h"

#include <algorithm>

const juce::Identifier OversamplingChoice::playingProperty { "oversampling" };
const juce::Identifier OversamplingChoice::offlineProperty { "offlineOversampling" };

namespace
{
template <size_t size>
bool holds (const std::array<int, size>& choices, juce::int64 value)
{
    return std::find (choices.begin(), choices.end(), value) != choices.end();
}

template <size_t size>
int choiceOrDefault (const juce::var& stored, const std::array<int, size>& choices, int fallback)
{
    // A whole number, or its digits as text (as an XML copy of the node gives them back); a
    // fraction or other text from a damaged or foreign state is no choice.
    juce::int64 value = 0;
    // Text must be one to five plain digits, so a sign, a space or a point sends it to the
    // fallback.
    if (stored.isInt() || stored.isInt64())
        value = (juce::int64) stored;
    else if (const auto text = stored.toString(); stored.isString() && text.isNotEmpty() && text.length() < 6 && text.containsOnly ("0123456789"))
        value = text.getLargeIntValue();
    else
        return fallback;
    // Compared in 64 bits before narrowing: 4294967300 would become 4 as an int, but here it
    // matches nothing and gives the fallback.
    return holds (choices, value) ? (int) value : fallback;
}
} // namespace

OversamplingChoice OversamplingChoice::readFrom (const juce::ValueTree& settings)
{
    const OversamplingChoice defaults;
    // Each property falls back alone: a stored 8 beside an offline 3 reads as 8 and sameAsPlaying.
    return { choiceOrDefault (settings.getProperty (playingProperty), playingFactors, defaults.playing),
             choiceOrDefault (settings.getProperty (offlineProperty), offlineFactors, defaults.offline) };
}

bool OversamplingChoice::isOffered() const noexcept
{
    return holds (playingFactors, playing) && holds (offlineFactors, offline);
}

std::optional<OversamplingChoice> OversamplingChoice::forOfflineRender (int factor)
{
    if (holds (playingFactors, factor))
        return OversamplingChoice { factor, sameAsPlaying };
    // Only 16 gets here with success, giving { 4, 16 }; 4 and 8 returned above, and 0 is a marker
    // rather than a factor.
    if (factor != sameAsPlaying && holds (offlineFactors, factor))
        return OversamplingChoice { OversamplingChoice {}.playing, factor };
    return std::nullopt;
}

juce::String OversamplingChoice::describeOfflineRenderFactors()
{
    juce::Array<int> factors;
    for (const auto factor : playingFactors)
        factors.addIfNotAlreadyThere (factor);
    for (const auto factor : offlineFactors)
        if (factor != sameAsPlaying)
            factors.addIfNotAlreadyThere (factor);
    factors.sort();

    juce::String words;
    for (int i = 0; i < factors.size(); ++i)
        words << (i == 0 ? "" : i == factors.size() - 1 ? " or " : ", ") << factors[i];
    return words;
}
