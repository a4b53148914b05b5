"""The measurements that draw docs/presets.md agree with what the sound tests know.

Usage: chart_measurements_test.py ZEPHIN_RENDER [LV2_HOST LV2_BUNDLES LV2_URI] [TEST ...]
(the LV2 host's case runs where it is given: bench's zephin-lv2-cpu, the folder of the build's
LV2 bundle and the plug-in's URI)
"""

import math
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "charts"))
import measure  # noqa: E402

RENDER = LV2_HOST = LV2_URI = None  # from the command line

HEAT_SCALE_DB = 20.0 * math.log10(0.96)


class ThroughTheRenderer(unittest.TestCase):
    # Weight against the neutral chain, as the band-stage tests measure the stage alone:
    # (Weight, level dBFS, frequency, gain dB, tolerance dB): the quiet lifts at 50 Hz and the
    # untouched 5 kHz.
    WEIGHT_GAINS = [
        (25, -60, 50, 1.82, 0.2),
        (50, -60, 50, 3.55, 0.2),
        (100, -60, 50, 6.78, 0.2),
        (100, -6, 5000, 0.0, 0.01),
    ]

    def gain(self, settings, level, frequency):
        return measure.frequency_response(measure.zephin(RENDER, settings=settings), level, [frequency])[0]

    def test_weight_lifts_as_the_sound_tests_measure_it(self):
        for weight, level, frequency, expected, tolerance in self.WEIGHT_GAINS:
            with self.subTest(weight=weight, level=level, frequency=frequency):
                lift = self.gain({"bodyID": weight}, level, frequency) - self.gain({}, level, frequency)
                self.assertAlmostEqual(lift, expected, delta=tolerance)

    # The engine tests: at neutral settings only Heat's fixed 0.96 remains.
    def test_neutral_chain_lowers_by_heats_scale(self):
        self.assertAlmostEqual(self.gain({}, -12, 1000), HEAT_SCALE_DB, delta=0.02)
        levels = [-60, -30, -6]
        for level, output in zip(levels, measure.level_curve(measure.zephin(RENDER), levels)):
            self.assertAlmostEqual(output, level + HEAT_SCALE_DB, delta=0.02)


class ThroughOurLv2Host(unittest.TestCase):
    # The LV2 build rendered by the host that measures ZamTube: what the renderer gives.
    @classmethod
    def setUpClass(cls):
        if LV2_HOST is None:
            raise unittest.SkipTest("no LV2 host given")

    def test_renders_as_the_renderer_does(self):
        for settings in ({}, {"mainID": 60, "clipDrive1ID": 12}):
            with self.subTest(settings=settings):
                ours = measure.frequency_response(measure.lv2_through_our_host(LV2_HOST, LV2_URI, settings), -12, [1000, 8000])
                renderer = measure.frequency_response(measure.zephin(RENDER, settings=settings), -12, [1000, 8000])
                for a, b in zip(ours, renderer):
                    self.assertAlmostEqual(a, b, delta=0.01)


class AliasedEnergy(unittest.TestCase):
    @staticmethod
    def made_up_output(tone, stray_db):
        """The input with DC, harmonics below Nyquist at -20, -30, ... dB, and one stray tone
        stray_db below the -3 dBFS tone."""
        def render(signal):
            n = np.arange(len(signal))
            output = signal + 0.01
            for k in range(2, int(measure.RATE / 2 / tone) + 1):
                output += 10.0 ** (-10.0 * k / 20.0) * np.sin(2 * np.pi * k * tone * n / measure.RATE + 0.3)
            return output + 10.0 ** ((stray_db - 3.0) / 20.0) * np.sin(2 * np.pi * 1234.0 * n / measure.RATE)
        return render

    def test_counts_only_what_is_neither_tone_nor_harmonic(self):
        for tone, stray_db in [(3001, -60.0), (7001, -100.0), (11001, -130.0)]:
            with self.subTest(tone=tone, stray=stray_db):
                measured = measure.aliased_energy_db(self.made_up_output(tone, stray_db), tone, -3.0)
                self.assertAlmostEqual(measured, stray_db, delta=0.1)


if __name__ == "__main__":
    RENDER = sys.argv.pop(1)
    if len(sys.argv) > 3 and os.path.isfile(sys.argv[1]):
        LV2_HOST = sys.argv.pop(1)
        os.environ["LV2_PATH"] = os.path.abspath(sys.argv.pop(1))
        LV2_URI = sys.argv.pop(1)
    unittest.main()
