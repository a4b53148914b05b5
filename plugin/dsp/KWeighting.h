#pragma once

#include <array>
#include <cstddef>

// The K-weighting of ITU-R BS.1770, the ear's weighting under its loudness measure: a high shelf
// of about +4 dB above 2 kHz, then a high-pass near 38 Hz. The standard gives the two filters as
// coefficients at 48 kHz; at any rate they are designed from the analog filters those
// coefficients come from, so the response stays the standard's (and at 48 kHz its coefficients
// come back exactly). Runs four channels side by side in one vector, in double precision,
// so that a pole as close to 1 as the high-pass's at 384 kHz stays where it belongs.
class KWeighting
{
public:
    static constexpr size_t maxChannels = 4;

    // Coefficients of one biquad, normalised to a0 = 1.
    struct Biquad
    {
        double b0, b1, b2, a1, a2;
    };

    // The standard's coefficients at 48 kHz: the shelf, then the high-pass.
    static constexpr Biquad shelfAt48k { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
    static constexpr Biquad highPassAt48k { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

    // The same filter's coefficients at another rate.
    static Biquad designFor (const Biquad& at48k, double sampleRate) noexcept;

    // Designs both filters for the rate and clears their state. Allocation-free.
    void prepare (double sampleRate) noexcept;

    // Forgets the past input, as if only silence had been heard.
    void reset() noexcept;

    // Filters the next n samples of each of the four channels and adds the squares of the
    // filtered samples of channel c to energies[c]. A channel that is not needed may repeat
    // another's pointer (its state then holds the same values). Allocation-free.
    void addEnergy (const std::array<const float*, maxChannels>& channels, size_t n,
                    std::array<double, maxChannels>& energies) noexcept;

    const Biquad& getShelf() const noexcept { return shelf; }
    const Biquad& getHighPass() const noexcept { return highPass; }

private:
    // One register of AVX, two of SSE2. Aligned as SSE2 needs, so that no build has to align
    // its stack further.
    typedef double Lanes __attribute__ ((vector_size (32), aligned (16)));

    // Direct form I, so that the only chain from one sample to the next is one multiply-add
    // through a filter's last output. The shelf's last two outputs are the high-pass's last two
    // inputs.
    struct State
    {
        Lanes in1, in2, shelved1, shelved2, out1, out2;
    };

    Biquad shelf = shelfAt48k;
    Biquad highPass = highPassAt48k;
    State state {};
};
