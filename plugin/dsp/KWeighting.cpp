#include "plugin/dsp/KWeighting.h"

#include "plugin/dsp/WideVectors.h"

#include <algorithm>
#include <cmath>

// A biquad from the bilinear transform s = c (1 - 1/z) / (1 + 1/z) of the analog filter
// (B2 s^2 + B1 s + B0) / (s^2 + A1 s + A0) has, with N = c^2 + A1 c + A0,
//     1 + a1 + a2 = 4 A0 / N,   1 - a1 + a2 = 4 c^2 / N,   1 - a2 = 2 A1 c / N,
//     b0 + b1 + b2 = 4 B0 / N,  b0 - b1 + b2 = 4 B2 / N,   b0 - b2 = 2 B1 c / N.
// Taking c = 1 recovers the analog filter from the 48 kHz coefficients, in units in which the
// poles' natural frequency k = sqrt (A0) is the tangent of half its angle at 48 kHz. At another
// rate the same analog filter is transformed again, warped so that this frequency stays in
// place: k becomes tan (atan (k) * 48000 / rate), and every frequency of the filter with it.
KWeighting::Biquad KWeighting::designFor (const Biquad& at48k, double sampleRate) noexcept
{
    const auto& [b0, b1, b2, a1, a2] = at48k;
    const auto n = 4.0 / (1.0 - a1 + a2);
    const auto analogA0 = (1.0 + a1 + a2) / (1.0 - a1 + a2);
    const auto analogA1 = (1.0 - a2) * n / 2.0;
    const auto analogB0 = (b0 + b1 + b2) * n / 4.0;
    const auto analogB1 = (b0 - b2) * n / 2.0;
    const auto analogB2 = (b0 - b1 + b2) * n / 4.0;

    const auto k48 = std::sqrt (analogA0);
    const auto scale = std::tan (std::atan (k48) * 48000.0 / sampleRate) / k48;

    const auto newA0 = analogA0 * scale * scale, newA1 = analogA1 * scale;
    const auto newB0 = analogB0 * scale * scale, newB1 = analogB1 * scale;
    const auto norm = 1.0 + newA1 + newA0;
    return { (analogB2 + newB1 + newB0) / norm, 2.0 * (newB0 - analogB2) / norm, (analogB2 - newB1 + newB0) / norm,
             2.0 * (newA0 - 1.0) / norm, (1.0 - newA1 + newA0) / norm };
}

void KWeighting::prepare (double sampleRate) noexcept
{
    shelf = designFor (shelfAt48k, sampleRate);
    highPass = designFor (highPassAt48k, sampleRate);
    reset();
}

void KWeighting::reset() noexcept
{
    for (auto* row : { shelfState[0], shelfState[1], highPassState[0], highPassState[1] })
        std::fill (row, row + pairs, Pair {});
}

void KWeighting::addEnergy (const std::array<const float*, maxChannels>& channels, size_t n,
                            std::array<double, maxChannels>& energies) noexcept
{
    // The two filters' chains and the pairs of channels all run side by side.
    wideVectors::run ([&]
    {
        const auto& s = shelf;
        const auto& h = highPass;
        Pair s1[pairs], s2[pairs], h1[pairs], h2[pairs], sum[pairs];
        for (size_t p = 0; p < pairs; ++p)
        {
            s1[p] = shelfState[0][p];
            s2[p] = shelfState[1][p];
            h1[p] = highPassState[0][p];
            h2[p] = highPassState[1][p];
            sum[p] = Pair {};
        }

        for (size_t i = 0; i < n; ++i)
        {
            for (size_t p = 0; p < pairs; ++p)
            {
                const Pair x { channels[2 * p][i], channels[2 * p + 1][i] };
                const auto shelved = s.b0 * x + s1[p];
                s1[p] = s.b1 * x - s.a1 * shelved + s2[p];
                s2[p] = s.b2 * x - s.a2 * shelved;
                const auto weighted = h.b0 * shelved + h1[p];
                h1[p] = h.b1 * shelved - h.a1 * weighted + h2[p];
                h2[p] = h.b2 * shelved - h.a2 * weighted;
                sum[p] += weighted * weighted;
            }
        }

        for (size_t p = 0; p < pairs; ++p)
        {
            shelfState[0][p] = s1[p];
            shelfState[1][p] = s2[p];
            highPassState[0][p] = h1[p];
            highPassState[1][p] = h2[p];
            energies[2 * p] += sum[p][0];
            energies[2 * p + 1] += sum[p][1];
        }
    });
}
