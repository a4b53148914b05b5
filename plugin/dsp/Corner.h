#pragma once

#include <algorithm>

// The filters' bilinear designs warp a corner with tan (pi * corner / rate), which turns
// negative, and the filter unstable, once the corner passes half the rate. At low host rates
// (8 kHz: 32 kHz oversampled) the top-end filter's 20 kHz would; corners stop at 0.45 of the
// rate instead. From a 22.05 kHz host up no corner of ours comes near it, so nothing changes there.
inline double cornerBelowNyquist (double cornerHz, double sampleRate) noexcept
{
    return std::min (cornerHz, 0.45 * sampleRate);
}
