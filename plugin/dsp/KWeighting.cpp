#include "plugin/dsp/KWeighting.h"

#include "plugin/dsp/WideVectors.h"

#include <cmath>
#include <cstring>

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
    state = State {};
}

void KWeighting::addEnergy (const std::array<const float*, maxChannels>& channels, size_t n,
                            std::array<double, maxChannels>& energies) noexcept
{
    wideVectors::run ([&]
    {
        const auto& f = shelf;
        const auto& h = highPass;
        auto s = state;
        Lanes sum {};
        // Each filter's feed-forward sum first, the recursion through its last output last.
        const auto run = [&] (const Lanes& x)
        {
            const auto shelved = (f.b0 * x + f.b1 * s.in1 + f.b2 * s.in2 - f.a2 * s.shelved2) - f.a1 * s.shelved1;
            const auto out = (h.b0 * shelved + h.b1 * s.shelved1 + h.b2 * s.shelved2 - h.a2 * s.out2) - h.a1 * s.out1;
            s.in2 = s.in1;
            s.in1 = x;
            s.shelved2 = s.shelved1;
            s.shelved1 = shelved;
            s.out2 = s.out1;
            s.out1 = out;
            sum += out * out;
        };

        // Four samples of the four channels at a time: one row per channel, widened (element by
        // element, which GCC does in one instruction), then turned into one vector per sample.
        size_t i = 0;
        for (; i + 4 <= n; i += 4)
        {
            Lanes rows[4];
            for (size_t c = 0; c < maxChannels; ++c)
            {
                const auto* x = channels[c] + i;
                rows[c] = Lanes { x[0], x[1], x[2], x[3] };
            }
            const auto even01 = __builtin_shufflevector (rows[0], rows[1], 0, 4, 2, 6);
            const auto odd01 = __builtin_shufflevector (rows[0], rows[1], 1, 5, 3, 7);
            const auto even23 = __builtin_shufflevector (rows[2], rows[3], 0, 4, 2, 6);
            const auto odd23 = __builtin_shufflevector (rows[2], rows[3], 1, 5, 3, 7);
            run (__builtin_shufflevector (even01, even23, 0, 1, 4, 5));
            run (__builtin_shufflevector (odd01, odd23, 0, 1, 4, 5));
            run (__builtin_shufflevector (even01, even23, 2, 3, 6, 7));
            run (__builtin_shufflevector (odd01, odd23, 2, 3, 6, 7));
        }
        for (; i < n; ++i)
            run (Lanes { channels[0][i], channels[1][i], channels[2][i], channels[3][i] });

        state = s;
        for (size_t c = 0; c < maxChannels; ++c)
            energies[c] += sum[c];
    });
}
