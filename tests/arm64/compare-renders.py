#!/usr/bin/python3
"""Writes the programme material the ARM renders are compared on, or compares two renders.

  compare-renders.py input FILE.wav RATE            one second of silence, then two of programme
  compare-renders.py compare REFERENCE.wav RENDER.wav LEAD_IN_SECONDS TOLERANCE
      every sample after the lead-in within TOLERANCE of the reference; prints how far below
      the reference's RMS level the largest difference is.
"""
import struct
import sys

import numpy as np


def read_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    position, fmt, samples = 12, None, None
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        body = data[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            tag, channels, rate = struct.unpack("<HHI", body[:8])
            bits = struct.unpack("<H", body[14:16])[0]
            if tag == 0xFFFE:
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif chunk == b"data":
            samples = body
        position += 8 + size + (size & 1)
    if fmt is None or samples is None:
        sys.exit(f"{path}: no format or no samples")
    tag, channels, rate, bits = fmt
    if tag == 3 and bits == 32:
        audio = np.frombuffer(samples, "<f4").astype(np.float64)
    elif tag == 1 and bits == 16:
        audio = np.frombuffer(samples, "<i2") / 32768.0
    elif tag == 1 and bits == 24:
        raw = np.frombuffer(samples, np.uint8).reshape(-1, 3).astype(np.int32)
        audio = ((raw[:, 0] | raw[:, 1] << 8 | raw[:, 2] << 16) << 8 >> 8) / 8388608.0
    else:
        sys.exit(f"{path}: format {tag} at {bits} bits is not read here")
    return audio.reshape(-1, channels), rate


def write_input(path, rate):
    t = np.arange(2 * rate) / rate
    noise = np.random.default_rng(38).uniform(-1.0, 1.0, (2, t.size))
    programme = np.stack([0.3 * noise[c] + 0.25 * np.sin(2 * np.pi * 110.0 * t + c) + 0.15 * np.sin(2 * np.pi * 3700.0 * t)
                          for c in range(2)], axis=1)
    audio = np.concatenate([np.zeros((rate, 2)), programme]).astype("<f4")
    body = audio.tobytes()
    header = b"RIFF" + struct.pack("<I", 36 + len(body)) + b"WAVE" + b"fmt " + struct.pack("<IHHIIHH", 16, 3, 2, rate, rate * 8, 8, 32)
    open(path, "wb").write(header + b"data" + struct.pack("<I", len(body)) + body)


def compare(reference_path, render_path, lead_in, tolerance):
    reference, rate = read_wav(reference_path)
    render, render_rate = read_wav(render_path)
    if rate != render_rate or reference.shape != render.shape:
        sys.exit(f"{render_path}: {render.shape} at {render_rate} Hz, the reference {reference.shape} at {rate} Hz")
    start = int(lead_in * rate)
    difference = np.max(np.abs(render[start:] - reference[start:]))
    rms = np.sqrt(np.mean(reference[start:] ** 2))
    below = 20 * np.log10(max(difference, 1e-30) / rms)
    print(f"{render_path}: largest difference {difference:.3g} ({below:.1f} dB below the reference's RMS)")
    if not rms > 0.01:
        sys.exit("the reference is silent")
    if difference > tolerance:
        sys.exit(f"more than {tolerance} from the reference")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "input":
        write_input(sys.argv[2], int(sys.argv[3]))
    elif len(sys.argv) == 6 and sys.argv[1] == "compare":
        compare(sys.argv[2], sys.argv[3], float(sys.argv[4]), float(sys.argv[5]))
    else:
        sys.exit(__doc__)
