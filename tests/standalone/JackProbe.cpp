// A JACK client that plays a tone into another client's inputs in_1 and in_2 and records what
// comes back from its outputs out_1 and out_2, once that is no longer silent; then it tells how
// the returned tone differs from the one sent, and fails on silence or a tone left unsaturated.
// Usage: zephin-jack-probe CLIENT
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int channels = 2;
// The tone's period, in samples: a whole number of periods fills the recording.
constexpr int period = 48;
constexpr float level = 0.5f;
const double pi = std::acos (-1.0);

struct Probe
{
    jack_port_t* sends[channels] {};
    jack_port_t* returns[channels] {};
    std::vector<float> recorded[channels];
    size_t toSkip = 0;
    long long sent = 0;
    // Written by the process thread only; read by the main thread.
    std::atomic<size_t> filled { 0 };
    std::atomic<bool> heard { false };
};

int process (jack_nframes_t frames, void* argument)
{
    auto& probe = *static_cast<Probe*> (argument);
    float* in[channels];
    for (int c = 0; c < channels; ++c)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (probe.sends[c], frames));
        for (jack_nframes_t i = 0; i < frames; ++i)
            out[i] = level * (float) std::sin (2.0 * pi * (double) ((probe.sent + i) % period) / period);
        in[c] = static_cast<float*> (jack_port_get_buffer (probe.returns[c], frames));
    }
    probe.sent += frames;

    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        if (! probe.heard.load (std::memory_order_relaxed))
        {
            if (in[0][i] == 0.0f)
                continue;
            probe.heard.store (true, std::memory_order_relaxed);
        }
        if (probe.toSkip > 0)
        {
            --probe.toSkip;
            continue;
        }
        const auto at = probe.filled.load (std::memory_order_relaxed);
        if (at == probe.recorded[0].size())
            break;
        for (int c = 0; c < channels; ++c)
            probe.recorded[c][at] = in[c][i];
        probe.filled.store (at + 1, std::memory_order_release);
    }
    return 0;
}

// A recording's level, and how it differs from the tone sent: the tone's gain, and the level of
// its third harmonic against it, in dB. Saturation makes the third harmonic; a plain connection
// leaves none, and dropouts spread their energy around the tone rather than there.
struct Difference
{
    double levelDb, gainDb, thirdDb;
};

double amplitudeAt (const std::vector<float>& y, int harmonic)
{
    double sine = 0.0, cosine = 0.0;
    for (size_t i = 0; i < y.size(); ++i)
    {
        const auto phase = 2.0 * pi * harmonic * (double) (i % period) / period;
        sine += y[i] * std::sin (phase);
        cosine += y[i] * std::cos (phase);
    }
    return 2.0 * std::hypot (sine, cosine) / (double) y.size();
}

Difference measure (const std::vector<float>& y)
{
    double energy = 0.0;
    for (auto sample : y)
        energy += (double) sample * sample;
    const auto tone = amplitudeAt (y, 1);
    const auto decibels = [] (double ratio) { return 20.0 * std::log10 (ratio + 1e-15); };
    return { decibels (std::sqrt (energy / (double) y.size())), decibels (tone / level), decibels (amplitudeAt (y, 3) / (tone + 1e-15)) };
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: zephin-jack-probe CLIENT\n");
        return 2;
    }
    const std::string target = argv[1];

    jack_status_t status {};
    auto* client = jack_client_open ("zephin-probe", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "zephin-jack-probe: no JACK server (status 0x%x)\n", (unsigned) status);
        return 1;
    }

    Probe probe;
    const auto rate = jack_get_sample_rate (client);
    // Half a second to settle after the first sound, then half a second recorded.
    probe.toSkip = rate / 2;
    for (auto& recording : probe.recorded)
        recording.assign (rate / 2 / period * period, 0.0f);
    for (int c = 0; c < channels; ++c)
    {
        const auto number = std::to_string (c + 1);
        probe.sends[c] = jack_port_register (client, ("send_" + number).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        probe.returns[c] = jack_port_register (client, ("return_" + number).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    jack_set_process_callback (client, process, &probe);
    if (jack_activate (client) != 0)
    {
        std::fprintf (stderr, "zephin-jack-probe: cannot activate the client\n");
        return 1;
    }
    for (int c = 0; c < channels; ++c)
    {
        const auto number = std::to_string (c + 1);
        if (jack_connect (client, jack_port_name (probe.sends[c]), (target + ":in_" + number).c_str()) != 0
            || jack_connect (client, (target + ":out_" + number).c_str(), jack_port_name (probe.returns[c])) != 0)
        {
            std::fprintf (stderr, "zephin-jack-probe: cannot connect to %s:in_%s and %s:out_%s\n",
                          target.c_str(), number.c_str(), target.c_str(), number.c_str());
            return 1;
        }
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (probe.filled.load (std::memory_order_acquire) < probe.recorded[0].size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    jack_deactivate (client);
    jack_client_close (client);
    if (! probe.heard)
    {
        std::fprintf (stderr, "zephin-jack-probe: %s:out_1 stayed silent for 20 s\n", target.c_str());
        return 1;
    }
    if (probe.filled < probe.recorded[0].size())
    {
        std::fprintf (stderr, "zephin-jack-probe: the recording was not complete after 20 s\n");
        return 1;
    }

    int failed = 0;
    for (int c = 0; c < channels; ++c)
    {
        const auto difference = measure (probe.recorded[c]);
        std::printf ("%s:out_%d: %.1f dBFS, the tone's gain %.2f dB, its third harmonic at %.1f dB\n", target.c_str(), c + 1,
                     difference.levelDb, difference.gainDb, difference.thirdDb);
        if (difference.levelDb < -40.0 || difference.thirdDb < -40.0)
        {
            std::fprintf (stderr, "zephin-jack-probe: %s:out_%d is %s\n", target.c_str(), c + 1,
                          difference.levelDb < -40.0 ? "silent" : "the tone sent, unsaturated");
            failed = 1;
        }
    }
    return failed;
}
