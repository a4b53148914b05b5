"""Writes docs/presets.md and its pictures: what every factory preset does to level, frequency
and harmonics, and how much aliasing ZEPHIN leaves at each oversampling factor beside three of
Debian's LV2 saturators; and docs/quality.png, that aliasing against the CPU each costs, as
bench/lv2-side-by-side.sh measured it into DOCS_FOLDER/cpu-side-by-side.tsv.

Usage: preset_charts.py ZEPHIN_RENDER LV2_HOST FACTORY_PRESET_FOLDER DOCS_FOLDER (run by
`make charts`; LV2_HOST is bench's zephin-lv2-cpu, which runs ZamTube where lv2apply cannot).
"""

import os
import sys
import xml.etree.ElementTree as ElementTree

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import measure  # noqa: E402

# Sixth-octave steps through 1 kHz from 20 Hz to 20 kHz, on the stepped tones' 5 Hz grid.
RESPONSE_FREQUENCIES = sorted({min(20000, max(20, 5 * round(200 * 2 ** (k / 6)))) for k in range(-34, 27)})
RESPONSE_LEVELS = (-30, -10)
LEVEL_STEPS = list(range(-60, 7))
HARMONIC_TONES = (100, 1000)
HARMONIC_LEVEL = -12

# One hertz above 3, 7 and 11 kHz: with whole kilohertz every alias of a 3 kHz tone at 48 kHz
# would land on one of its harmonics, and the 7 and 11 kHz ones on harmonics far up the series.
ALIAS_TONES = (3001, 7001, 11001)
ALIAS_LEVEL = -3
FULL = {"bodyID": 100, "mainID": 100, "punchID": 1, "air1ID": 10, "clipDrive1ID": 30}
HOT_PRESET = "HOT TAPE"
CALF = "http://calf.sourceforge.net/plugins/"
# The factors an instance plays at; 16x is for offline renders only.
PLAYING_FACTORS = (1, 2, 4, 8)
FACTORS = PLAYING_FACTORS + (16,)
DEFAULT_FACTOR = 4
ZEPHIN_SETTINGS = ((HOT_PRESET, {"preset": HOT_PRESET}), ("every control full", {"settings": FULL}))
# The peers: their labels, their cases in the side-by-side CPU table, and their renderers for the
# aliasing (given bench's LV2 host). Calf Tape Simulator's tape noise and wow and flutter are
# switched off: they are not aliasing.
PEERS = (("Calf Saturator, Saturation 10", "Saturator",
          lambda lv2_host: measure.lv2(CALF + "Saturator", {"drive": 10})),
         ("Calf Tape Simulator, noise and mechanics off", "TapeSimulator",
          lambda lv2_host: measure.lv2(CALF + "TapeSimulator", {"noise": 0, "mechanical": 0})),
         ("ZamTube, Tube Drive 11", "ZamTube",
          lambda lv2_host: measure.lv2_through_our_host(lv2_host, "urn:zamaudio:ZamTube", {"tubedrive": 11})))
CPU_CASE = "48000/512/programme"
CPU_TICKS = (0.5, 1, 2, 5, 10, 20, 50, 100)

NAMES = {"inputID": ("Input", " dB"), "bodyID": ("Weight", ""), "mainID": ("Ignite", ""),
         "punchID": ("Punch", ""), "outputID": ("Output", " dB"), "air1ID": ("Air", ""),
         "clipDrive1ID": ("Heat", ""), "bypassID": ("Bypass", "")}

STYLE = {"figure.dpi": 100, "font.size": 9, "axes.grid": True, "grid.alpha": 0.35,
         "axes.titlesize": 10, "legend.fontsize": 8, "lines.linewidth": 1.2}


def slug(name):
    return name.lower().replace(" ", "-")


def preset_settings(folder, name):
    """The preset's non-zero values, by display name, as the editor shows them."""
    root = ElementTree.parse(os.path.join(folder, name + ".xml")).getroot()
    values = [(parameter, float(value)) for element in root for parameter, value in element.attrib.items()]
    return ", ".join(f"{NAMES[p][0]} {v:g}{NAMES[p][1]}" for p, v in values if v != 0.0 and p in NAMES)


def measure_preset(render):
    spectra = {}
    for frequency in HARMONIC_TONES:
        power, tone = measure.tone_spectrum(render, frequency, HARMONIC_LEVEL)
        spectra[frequency] = 10.0 * np.log10(np.maximum(power / power[tone], 1e-30))
    return {"response": {level: measure.frequency_response(render, level, RESPONSE_FREQUENCIES)
                         for level in RESPONSE_LEVELS},
            "levels": measure.level_curve(render, LEVEL_STEPS),
            "spectra": spectra}


def harmonic_distortion_percent(spectrum, frequency):
    harmonics = spectrum[2 * frequency::frequency]
    return 100.0 * np.sqrt(np.sum(10.0 ** (harmonics / 10.0)))


def save(figure, path):
    # No software name or date in the file, so that unchanged charts stay byte for byte the same.
    figure.savefig(path, metadata={"Software": None})
    plt.close(figure)


FREQUENCY_TICKS = [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000]


def frequency_axis(axis, top):
    axis.set_xscale("log")
    axis.set_xlim(20, top)
    axis.set_xticks(FREQUENCY_TICKS, [f"{f // 1000}k" if f >= 1000 else str(f) for f in FREQUENCY_TICKS])
    axis.set_xticks([], minor=True)
    axis.set_xlabel("Hz")


def plot_preset(name, settings, result, path):
    figure, axes = plt.subplots(2, 2, figsize=(10, 6.4))
    figure.suptitle(f"{name}   ({settings})", fontsize=11)

    response = axes[0][0]
    for level, gains in result["response"].items():
        response.plot(RESPONSE_FREQUENCIES, gains, label=f"{level} dBFS in")
    frequency_axis(response, 20000)
    response.set(title="Frequency response", ylabel="gain, dB")
    gains = np.concatenate(list(result["response"].values()))
    response.set_ylim(min(-3.0, np.floor(gains.min()) - 1.0), max(3.0, np.ceil(gains.max()) + 1.0))
    response.legend(loc="lower left")

    levels = axes[0][1]
    levels.plot(LEVEL_STEPS, LEVEL_STEPS, color="0.6", linestyle="--", linewidth=0.8, label="unchanged")
    levels.plot(LEVEL_STEPS, result["levels"], label="1 kHz sine")
    levels.set(title="Static level", xlabel="input, dBFS", ylabel="output, dBFS (sine of equal RMS)",
               xlim=(-60, 6), ylim=(-66, 12))
    levels.legend(loc="upper left")

    for axis, frequency in zip(axes[1], HARMONIC_TONES):
        spectrum = result["spectra"][frequency]
        axis.plot(np.arange(1, len(spectrum)), spectrum[1:], linewidth=0.6)
        frequency_axis(axis, measure.RATE / 2)
        thd = harmonic_distortion_percent(spectrum, frequency)
        tone = f"{frequency // 1000} kHz" if frequency >= 1000 else f"{frequency} Hz"
        axis.set(title=f"Spectrum of a {tone} sine at {HARMONIC_LEVEL} dBFS (THD {thd:.3g} %)",
                 ylabel="dB relative to the tone", ylim=(-160, 10))
    figure.tight_layout()
    save(figure, path)


def zephin_label(setting, factor):
    return f"ZEPHIN {factor}x, {setting}"


def measure_aliasing(program, lv2_host):
    """Rows (label, aliased energy at each tone, in dB): ZEPHIN at every factor and setting, then
    the peers."""
    devices = [(zephin_label(setting, factor), measure.zephin(program, oversampling=factor, **arguments))
               for setting, arguments in ZEPHIN_SETTINGS for factor in FACTORS]
    devices += [(label, renderer(lv2_host)) for label, _, renderer in PEERS]
    return [(label, [measure.aliased_energy_db(render, f, ALIAS_LEVEL) for f in ALIAS_TONES])
            for label, render in devices]


def read_cpu(path):
    """The medians of bench/lv2-side-by-side.sh's TSV, by case; None where there is none."""
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return {fields[0]: float(fields[1]) for fields in (line.split() for line in f) if len(fields) >= 2}


def quality_points(aliasing, cpu):
    """For each ZEPHIN setting, its (factor, ms, worst dB) points; for each peer, (label, ms,
    worst dB). The worst of the three tones, at 48 kHz and blocks of 512."""
    worst = {label: max(values) for label, values in aliasing}
    lines = {setting: [(factor, cpu[f"ZEPHIN-{factor}x/{CPU_CASE}"], worst[zephin_label(setting, factor)])
                       for factor in PLAYING_FACTORS]
             for setting, _ in ZEPHIN_SETTINGS}
    peers = [(label, cpu[f"{case}/{CPU_CASE}"], worst[label]) for label, case, _ in PEERS]
    return lines, peers


def beaten_by(lines, peers):
    """For each peer, the factors at which ZEPHIN costs less and aliases less at every setting."""
    return [(label, [factor for factor in PLAYING_FACTORS
                     if all(ms < peer_ms and db < peer_db
                            for points in lines.values() for f, ms, db in points if f == factor)])
            for label, peer_ms, peer_db in peers]


def plot_quality(lines, peers, path):
    figure, axis = plt.subplots(figsize=(8, 5))
    for (setting, points), marker in zip(lines.items(), ("o", "s")):
        axis.plot([ms for _, ms, _ in points], [db for _, _, db in points], marker=marker, label=f"ZEPHIN, {setting}")
        for factor, ms, db in points:
            axis.annotate(f"{factor}x", (ms, db), textcoords="offset points", xytext=(6, 4), fontsize=8)
    for label, ms, db in peers:
        axis.plot([ms], [db], marker="D", linestyle="none", label=label)
    axis.set_xscale("log")
    axis.set_xticks(CPU_TICKS, [f"{t:g}" for t in CPU_TICKS])
    axis.minorticks_off()
    axis.set(title="Aliasing against CPU at 48 kHz (lower left is better)",
             xlabel="ms of CPU per second of stereo audio, blocks of 512 (log scale)",
             ylabel=f"worst aliased energy of {len(ALIAS_TONES)} tones at {ALIAS_LEVEL} dBFS, dB")
    axis.legend(loc="upper center", bbox_to_anchor=(0.5, -0.14), ncol=2)
    figure.tight_layout()
    save(figure, path)


def plot_aliasing(rows, path):
    """Bars for ZEPHIN at its default factor and for the peers."""
    defaults = {zephin_label(setting, DEFAULT_FACTOR) for setting, _ in ZEPHIN_SETTINGS}
    rows = [(label, values) for label, values in rows if label in defaults or not label.startswith("ZEPHIN")]
    figure, axis = plt.subplots(figsize=(8, 4))
    width = 0.8 / len(rows)
    for i, (label, values) in enumerate(rows):
        places = np.arange(len(ALIAS_TONES)) + (i - (len(rows) - 1) / 2) * width
        bars = axis.bar(places, values, width, label=label)
        axis.bar_label(bars, fmt="%.0f", padding=2, fontsize=7)
    axis.set(title=f"Aliased energy of a sine at {ALIAS_LEVEL} dBFS at 48 kHz (deeper is cleaner)",
             ylabel="dB relative to the tone", ylim=(-150, 0))
    axis.set_xticks(range(len(ALIAS_TONES)), [f"{f} Hz" for f in ALIAS_TONES])
    axis.legend(loc="upper center", bbox_to_anchor=(0.5, -0.1), ncol=2)
    figure.tight_layout()
    save(figure, path)


INTRODUCTION = """# What each factory preset does

Written by `make charts`, which measures the real plug-in through `zephin-render` (the renderer
that ships with ZEPHIN) at 48 kHz; nothing here is drawn by hand. Each picture shows:

- **Frequency response**: the gain of a sine at {low} and at {high} dBFS, stepped in sixths of an
  octave from 20 Hz to 20 kHz. Each step settles before it is measured, so the level-dependent
  stages (Ignite, Punch) show what they do to a steady tone at that level.
- **Static level**: the output of a 1 kHz sine against its input from -60 to +6 dBFS in 1 dB
  steps, as the level of the sine with the same RMS (harmonics included), so the dashed diagonal
  is a plug-in that changes nothing.
- **Spectrum**: a 100 Hz and a 1 kHz sine at {harmonics} dBFS, relative to the tone (one second,
  four-term Blackman-Harris window); THD sums the harmonics.

| preset | settings | gain at 1 kHz, {low} / {high} dBFS in | THD at 100 Hz / 1 kHz |
|---|---|---:|---:|
"""

ALIASING = """
## Aliasing, side by side

Every stage of ZEPHIN runs at the instance's oversampling factor, four times the host rate
unless the user chooses another, and what that buys is the aliasing that is not there. A sine at
{level} dBFS at 48 kHz is analysed for one second after it has settled (four-term Blackman-Harris
window, tones on whole bins so that nothing leaks); the aliased energy is everything in the output
that is neither the tone, nor one of its harmonics, nor DC, relative to the tone. The tones sit
1 Hz above 3, 7 and 11 kHz: at whole kilohertz every alias of the 3 kHz tone would fall on one of
its own harmonics and go unseen.

ZEPHIN runs through `zephin-render --oversampling N`, at every factor (16x is for offline
renders only), at the factory preset {hot} and with every tone control (Weight, Ignite, Punch,
Air, Heat) full. Calf Saturator (Saturation at its maximum, 10, the rest at defaults) and Calf
Tape Simulator (its defaults, with tape noise and mechanical wow and flutter off since they are
not aliasing) come from Debian's `calf-plugins` and run through lilv's `lv2apply`; ZamTube
(Tube Drive at its maximum, 11, the rest at defaults) from `zam-plugins` runs through this
project's LV2 host (`zephin-lv2-cpu -R`), as it needs a feature that `lv2apply` does not offer.

"""

QUALITY = """
## What each factor costs and buys

![Aliasing against CPU: ZEPHIN at each factor, and the peers](quality.png)

The worst of the three tones' aliased energy above, against the CPU the LV2 build takes at 48 kHz
in blocks of 512, from one run of `bench/lv2-side-by-side.sh` (medians, ms of CPU per second of
stereo audio; ZEPHIN at the MIX FINISHER settings with Punch 0.5, whose cost is every setting's:
each stage runs whatever its control). The figures are in `{tsv}`; the run's whole table, at
three rates and two block sizes, is in the top-level README. A peer has one setting, compared
with both of ZEPHIN's.

| | ms per s | {settings} |
|---|---:|{columns}
"""


def page(presets, aliasing, quality):
    text = INTRODUCTION.format(low=RESPONSE_LEVELS[0], high=RESPONSE_LEVELS[1], harmonics=HARMONIC_LEVEL)
    one_k = RESPONSE_FREQUENCIES.index(1000)
    for name, settings, result in presets:
        gains = " / ".join(f"{result['response'][level][one_k]:+.1f} dB" for level in RESPONSE_LEVELS)
        thd = " / ".join(f"{harmonic_distortion_percent(result['spectra'][f], f):.3g} %" for f in HARMONIC_TONES)
        text += f"| [{name}](#{slug(name)}) | {settings} | {gains} | {thd} |\n"
    for name, settings, _ in presets:
        text += f"\n## {name}\n\n![{name}: {settings}](presets/{slug(name)}.png)\n"

    text += ALIASING.format(level=ALIAS_LEVEL, hot=HOT_PRESET)
    text += "| plug-in | " + " | ".join(f"{f} Hz" for f in ALIAS_TONES) + " |\n"
    text += "|---|" + "---:|" * len(ALIAS_TONES) + "\n"
    for label, values in aliasing:
        text += f"| {label} | " + " | ".join(f"{v:.1f} dB" for v in values) + " |\n"
    text += (f"\n![Aliased energy of ZEPHIN at {DEFAULT_FACTOR}x, Calf Saturator, Calf Tape Simulator and ZamTube]"
             "(presets/aliasing.png)\n")
    if quality is None:
        return text

    lines, peers, tsv = quality
    settings = [setting for setting, _ in ZEPHIN_SETTINGS]
    text += QUALITY.format(tsv=tsv, settings=" | ".join(f"worst aliasing, {s}" for s in settings),
                           columns="---:|" * len(settings))
    for index, factor in enumerate(PLAYING_FACTORS):
        ms = lines[settings[0]][index][1]
        text += f"| ZEPHIN {factor}x | {ms:.2f} | " + " | ".join(f"{lines[s][index][2]:.1f} dB" for s in settings) + " |\n"
    for label, ms, db in peers:
        text += f"| {label} | {ms:.2f} | " + " | ".join([f"{db:.1f} dB"] * len(settings)) + " |\n"
    text += "\nCheaper and cleaner at both settings:\n\n"
    for label, factors in beaten_by(lines, peers):
        text += f"- than {label}: " + (", ".join(f"{f}x" for f in factors) if factors else "no factor") + "\n"
    return text


def main(program, lv2_host, preset_folder, docs):
    matplotlib.rcdefaults()
    plt.rcParams.update(STYLE)
    pictures = os.path.join(docs, "presets")
    os.makedirs(pictures, exist_ok=True)
    for stale in os.listdir(pictures):
        if stale.endswith(".png"):
            os.remove(os.path.join(pictures, stale))

    # The factory presets are the documents compiled into the plug-in, in the editor's order.
    names = sorted(entry[:-len(".xml")] for entry in os.listdir(preset_folder) if entry.endswith(".xml"))
    presets = []
    for name in names:
        print(f"measuring {name}", flush=True)
        settings = preset_settings(preset_folder, name)
        result = measure_preset(measure.zephin(program, name))
        plot_preset(name, settings, result, os.path.join(pictures, slug(name) + ".png"))
        presets.append((name, settings, result))
    print("measuring aliasing", flush=True)
    aliasing = measure_aliasing(program, lv2_host)
    plot_aliasing(aliasing, os.path.join(pictures, "aliasing.png"))

    tsv = "cpu-side-by-side.tsv"
    cpu = read_cpu(os.path.join(docs, tsv))
    quality = None
    if cpu is None:
        print(f"no {os.path.join(docs, tsv)}: docs/quality.png needs the CPU figures of "
              f"bench/lv2-side-by-side.sh BUILD ROUNDS SECONDS {os.path.join(docs, tsv)}", file=sys.stderr)
    else:
        lines, peers = quality_points(aliasing, cpu)
        plot_quality(lines, peers, os.path.join(docs, "quality.png"))
        quality = (lines, peers, tsv)
    with open(os.path.join(docs, "presets.md"), "w") as f:
        f.write(page(presets, aliasing, quality))
    print(f"wrote {os.path.join(docs, 'presets.md')} and {len(presets) + 1} pictures in {pictures}"
          + ("" if quality is None else f", and {os.path.join(docs, 'quality.png')}"))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
