"""Measurements of a plug-in through a real host program, on rendered WAV files.

ZEPHIN is measured through zephin-render, the renderer that users run and that the Ardour session
test holds to a DAW bounce, so the charts show what a render gives and need no measuring code of
their own in C++. Other LV2 plug-ins go through lilv's lv2apply, or this project's LV2 host
where lv2apply cannot run them.

Every test signal starts with LEAD_IN seconds of silence that are never analysed, so the
measurements do not depend on how an instance's parameter glides start. Tones sit on whole
periods of their analysis window (bin-exact), which leaves no leakage to mistake for distortion.
"""

import os
import struct
import subprocess
import tempfile

import numpy as np

RATE = 48000
LEAD_IN = 1.0  # seconds of silence before every signal

# Stepped tones: each step settles for longer than the slowest level follower (80 ms) needs, then
# one window is measured. Windows of 0.2 s hold whole periods of every multiple of 5 Hz.
STEP_SETTLE = 0.4
STEP_WINDOW = 0.2


def db(x):
    return 20.0 * np.log10(np.maximum(np.abs(x), 1e-30))


def write_wav(path, samples, rate=RATE):
    """32-bit float WAV; levels above full scale must survive the trip."""
    samples = np.asarray(samples, dtype="<f4")
    if samples.ndim == 1:
        samples = samples[:, None]
    channels = samples.shape[1]
    fmt = struct.pack("<HHIIHH", 3, channels, rate, rate * channels * 4, channels * 4, 32)
    data = samples.tobytes()
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_wav(path):
    """Frames x channels as float64, from a 32-bit float WAV file (Python's wave module reads
    integer PCM only, which would clip whatever leaves a plug-in above full scale)."""
    with open(path, "rb") as f:
        content = f.read()
    if content[:4] != b"RIFF" or content[8:12] != b"WAVE":
        raise ValueError(f"{path} is not a WAV file")
    fmt, data, pos = None, None, 12
    while pos + 8 <= len(content):
        chunk, size = content[pos:pos + 4], struct.unpack("<I", content[pos + 4:pos + 8])[0]
        body = content[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the real tag opens the sub-format
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif chunk == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None or fmt[0] != 3 or fmt[5] != 32:
        raise ValueError(f"{path} is not a 32-bit float WAV file")
    return np.frombuffer(data, "<f4").reshape(-1, fmt[1]).astype(np.float64), fmt[2]


def _run(command, signal, channels):
    with tempfile.TemporaryDirectory() as folder:
        source, target = os.path.join(folder, "in.wav"), os.path.join(folder, "out.wav")
        write_wav(source, np.repeat(signal[:, None], channels, axis=1))
        subprocess.run(command(source, target), check=True, stdout=subprocess.DEVNULL)
        output, rate = read_wav(target)
    if rate != RATE or len(output) < len(signal):
        raise RuntimeError(f"{command(source, target)[0]} returned {len(output)} frames at {rate} Hz")
    return output[:len(signal), 0]


def zephin(program, preset=None, settings=None, oversampling=None):
    """A renderer: mono signal in, ZEPHIN's mono output out, lined up sample for sample; at the
    renderer's default factor (the instance's, 4x) unless oversampling names one."""
    arguments = [program, "--quiet", "--bits", "32"]
    if oversampling:
        arguments += ["--oversampling", str(oversampling)]
    if preset:
        arguments += ["--preset", preset]
    for parameter, value in (settings or {}).items():
        arguments += ["--set", f"{parameter}={value}"]
    return lambda signal: _run(lambda source, target: arguments + [source, target], signal, 1)


def lv2(uri, controls):
    """A renderer through lv2apply; the mono signal feeds both inputs of a stereo plug-in."""
    arguments = ["lv2apply"]
    for symbol, value in controls.items():
        arguments += ["-c", symbol, str(value)]
    return lambda signal: _run(lambda source, target: arguments + ["-i", source, "-o", target, uri], signal, 2)


def lv2_through_our_host(host, uri, controls):
    """A renderer through this project's LV2 host (zephin-lv2-cpu -R), for plug-ins that lv2apply
    cannot run; the mono signal feeds both channels (a mono plug-in runs as two instances)."""
    def render(signal):
        with tempfile.TemporaryDirectory() as folder:
            source, target = os.path.join(folder, "in.f32"), os.path.join(folder, "out.f32")
            np.repeat(signal[:, None], 2, axis=1).astype("<f4").tofile(source)
            settings = [f"{symbol}={value}" for symbol, value in controls.items()]
            subprocess.run([host, "-r", str(RATE), "-R", source, target, uri] + settings, check=True, stdout=subprocess.DEVNULL)
            output = np.fromfile(target, "<f4").reshape(-1, 2)
        if len(output) < len(signal):
            raise RuntimeError(f"{host} returned {len(output)} frames for {len(signal)}")
        return output[:len(signal), 0].astype(np.float64)
    return render


def stepped_tones(steps):
    """Phase-continuous tones, one step per (frequency, amplitude), after the lead-in; returns
    the signal and the sample index where each step's analysis window starts."""
    settle, window = int(STEP_SETTLE * RATE), int(STEP_WINDOW * RATE)
    lead = int(LEAD_IN * RATE)
    signal = np.zeros(lead + len(steps) * (settle + window))
    phase, starts = 0.0, []
    for i, (frequency, amplitude) in enumerate(steps):
        begin = lead + i * (settle + window)
        n = np.arange(settle + window)
        signal[begin:begin + settle + window] = amplitude * np.sin(phase + 2 * np.pi * frequency * n / RATE)
        phase = (phase + 2 * np.pi * frequency * (settle + window) / RATE) % (2 * np.pi)
        starts.append(begin + settle)
    return signal, starts


def tone_amplitude(samples, frequency):
    """Peak amplitude of one bin-exact frequency in samples (a whole number of its periods)."""
    n = np.arange(len(samples))
    return 2.0 * np.abs(np.dot(samples, np.exp(-2j * np.pi * frequency * n / RATE))) / len(samples)


def frequency_response(render, level_dbfs, frequencies):
    """Gain in dB of each tone's fundamental through render, tones at level_dbfs peak."""
    amplitude = 10.0 ** (level_dbfs / 20.0)
    signal, starts = stepped_tones([(f, amplitude) for f in frequencies])
    output = render(signal)
    window = int(STEP_WINDOW * RATE)
    return np.array([db(tone_amplitude(output[s:s + window], f) / amplitude) for f, s in zip(frequencies, starts)])


def level_curve(render, levels_dbfs, frequency=1000.0):
    """Output level of a stepped tone, in dBFS of the sine with the same RMS (so that a wire
    reads as the diagonal); the whole output counts, harmonics included."""
    signal, starts = stepped_tones([(frequency, 10.0 ** (level / 20.0)) for level in levels_dbfs])
    output = render(signal)
    window = int(STEP_WINDOW * RATE)
    return np.array([db(np.sqrt(2.0 * np.mean(output[s:s + window] ** 2))) for s in starts])


# Four-term Blackman-Harris in its periodic form: a bin-exact tone lands in the three bins either
# side of its own and nowhere else.
BLACKMAN_HARRIS = (0.35875, 0.48829, 0.14128, 0.01168)
MAIN_LOBE_BINS = 3


def tone_spectrum(render, frequency, level_dbfs):
    """Windowed power spectrum of a steady tone's output, one second after one second of settling
    (1 Hz bins, so whole-hertz tones and all their products are bin-exact), and the tone's bin."""
    if frequency != int(frequency):
        raise ValueError("tone_spectrum needs a whole number of hertz")
    lead, length = int(LEAD_IN * RATE), RATE
    n = np.arange(lead + 2 * length)
    signal = 10.0 ** (level_dbfs / 20.0) * np.sin(2 * np.pi * frequency * n / RATE)
    signal[:lead] = 0.0
    output = render(signal)[-length:]
    phase = 2 * np.pi * np.arange(length) / length
    window = sum((-1) ** k * a * np.cos(k * phase) for k, a in enumerate(BLACKMAN_HARRIS))
    return np.abs(np.fft.rfft(output * window)) ** 2, int(frequency)


def harmonic_bins(bins, tone):
    """Mask of the bins that belong to DC, the tone and its harmonics below Nyquist."""
    mask = np.zeros(bins, dtype=bool)
    for centre in range(0, bins, tone):
        mask[max(0, centre - MAIN_LOBE_BINS):centre + MAIN_LOBE_BINS + 1] = True
    return mask


def aliased_energy_db(render, frequency, level_dbfs):
    """Everything in the output that is neither the tone nor its harmonics (nor DC), relative to
    the tone, in dB."""
    power, tone = tone_spectrum(render, frequency, level_dbfs)
    aliased = power[~harmonic_bins(len(power), tone)].sum()
    return 10.0 * np.log10(max(aliased, 1e-30) / power[tone - MAIN_LOBE_BINS:tone + MAIN_LOBE_BINS + 1].sum())
