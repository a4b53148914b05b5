#pragma once
// How far apart in time two renders of one source are, header-only for the tests that see only
// the bundles they load.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace zephintest
{
// The shift, in samples and fractions of one, by which `late` follows `early` on a channel, from
// their cross-correlation over samples start .. end - 1 (its peak within 3 samples either way,
// refined by a parabola through its neighbours). Lows weigh the most, as in any correlation
// of music, so this is how late the body of the sound is.
inline double delayBetween (const juce::AudioBuffer<float>& early, const juce::AudioBuffer<float>& late, int channel, int start, int end)
{
    const auto agreementAt = [&] (int shift)
    {
        double sum = 0.0;
        for (int i = start; i < end; ++i)
            sum += (double) early.getSample (channel, i) * late.getSample (channel, i + shift);
        return sum;
    };
    int best = -3;
    for (int shift = -3; shift <= 3; ++shift)
        if (agreementAt (shift) > agreementAt (best))
            best = shift;
    if (best == -3 || best == 3)
        return best;
    const auto before = agreementAt (best - 1), at = agreementAt (best), after = agreementAt (best + 1);
    return best + 0.5 * (before - after) / (before - 2.0 * at + after);
}
} // namespace zephintest
