// zephin-democlip: writes the demo clip that `make run` renders through the factory presets:
// eight seconds of drums, bass and chords at 48 kHz, made here so that no audio is downloaded.
// Usage: zephin-democlip OUTPUT.wav
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr double rate = 48000.0;
constexpr int seconds = 8;
constexpr double beat = 0.5; // 120 beats per minute
constexpr double twoPi = juce::MathConstants<double>::twoPi;

double kick (double t)
{
    const auto s = std::fmod (t, beat);
    const auto phase = twoPi * (45.0 * s + 60.0 * (1.0 - std::exp (-s * 30.0)) / 30.0);
    return 0.9 * std::sin (phase) * std::exp (-s * 9.0);
}

double hat (double t, juce::Random& random)
{
    const auto s = std::fmod (t + beat * 0.5, beat);
    return 0.18 * (random.nextDouble() * 2.0 - 1.0) * std::exp (-s * 60.0);
}

double bass (double t)
{
    static constexpr double notes[] { 55.0, 55.0, 65.41, 49.0 };
    const auto f = notes[(int) (t / (beat * 4)) % 4];
    double sum = 0.0;
    for (int h = 1; h <= 8; ++h)
        sum += std::sin (twoPi * f * h * t) / h;
    return 0.25 * sum * (0.6 + 0.4 * std::exp (-std::fmod (t, beat) * 4.0));
}

double chords (double t, int channel)
{
    static constexpr double chord[] { 220.0, 261.63, 329.63, 392.0 };
    double sum = 0.0;
    for (int n = 0; n < 4; ++n)
        sum += std::sin (twoPi * chord[n] * (1.0 + 0.002 * (channel * 2 - 1)) * t + n);
    return 0.06 * sum;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: zephin-democlip OUTPUT.wav\n";
        return 2;
    }
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const int length = (int) rate * seconds;
    juce::AudioBuffer<float> clip (2, length);
    juce::Random random (2026);
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        // The last two seconds are a quiet break: chords alone, well below the rest.
        const bool breakdown = t >= seconds - 2.0;
        const auto drums = breakdown ? 0.0 : kick (t) + hat (t, random);
        const auto low = breakdown ? 0.0 : bass (t);
        for (int c = 0; c < 2; ++c)
            clip.setSample (c, i, (float) (0.5 * (drums + low) + chords (t, c) * (breakdown ? 0.25 : 1.0)));
    }

    const auto fail = [&file]
    {
        std::cerr << "zephin-democlip: cannot write " << file.getFullPathName() << "\n";
        return 1;
    };
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return fail();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return fail();
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (clip, 0, length) ? 0 : fail();
}
