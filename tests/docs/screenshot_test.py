"""`make screenshot` draws every picture the pages show: each zephin-screenshot command of the
Makefile's screenshot target, run into a scratch folder on the test display, gives a picture of
the size its options ask for (or, for a picture still to come, says what is missing), --labels
names every control, and bad options are refused with the reason.

Usage: screenshot_test.py SOURCE_DIR ZEPHIN_SCREENSHOT ZEPHIN_RENDER [TEST ...]
"""

import os
import re
import shlex
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import docs_check  # noqa: E402

SOURCE = SCREENSHOT = RENDER = None  # from the command line
EDITOR_SIZE = (793, 520)


def screenshot_commands(makefile_text):
    """The options and the picture of each zephin-screenshot run of the screenshot target."""
    recipe = makefile_text.split("\nscreenshot:", 1)[1].split("\n\n", 1)[0]
    runs = []
    for part in recipe.split("$(SCREENSHOT)")[1:]:
        words = shlex.split(re.split(r"&&|';", part)[0].replace("\\\n", " "))
        runs.append((words[:-1], words[-1]))
    return runs


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG"
    return struct.unpack(">II", header[16:24])


def run(arguments, home):
    return subprocess.run([SCREENSHOT] + arguments, capture_output=True, text=True, timeout=120,
                          env=dict(os.environ, HOME=home))


class MakeScreenshot(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(SOURCE, "Makefile"), encoding="utf-8") as f:
            cls.runs = screenshot_commands(f.read())
        cls.pending = {name for kind, name in docs_check.read_pending(os.path.join(SOURCE, "tests", "docs", "pending.txt"))
                       if kind == "picture"}
        cls.home = tempfile.TemporaryDirectory()
        cls.out = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.home.cleanup()
        cls.out.cleanup()

    def test_every_picture_the_pages_show_is_drawn_at_its_size(self):
        shown = set()
        for page in docs_check.read_pages(SOURCE):
            _, prose = docs_check.code_blocks(page.text)
            for m in docs_check.LINK.finditer(docs_check.without_code_spans(prose)):
                if m.group(0).startswith("!"):
                    shown.add(os.path.normpath(os.path.join(os.path.dirname(page.path), m.group(1))))
        drawn = {picture for _, picture in self.runs}
        editor_pictures = {p for p in shown if p.startswith("docs/manual/") or p.startswith("docs/editor")}
        self.assertEqual(editor_pictures - drawn, set(), "pictures of the editor that make screenshot does not draw")

        for options, picture in self.runs:
            with self.subTest(picture):
                output = os.path.join(self.out.name, os.path.basename(picture))
                result = run(options + [output], self.home.name)
                if picture in self.pending:
                    self.assertNotEqual(result.returncode, 0, f"{picture} is drawn now: take it off tests/docs/pending.txt")
                    self.assertIn("no control of the editor is named", result.stderr)
                    continue
                self.assertEqual(result.returncode, 0, result.stderr)
                width, height = png_size(output)
                percent = int(options[options.index("--size") + 1]) if "--size" in options else 100
                at_size = tuple(round(n * percent / 100) for n in EDITOR_SIZE)
                if "--labels" in options:
                    self.assertTrue(width > at_size[0] and height > at_size[1], (width, height))
                elif "--menu" in options:
                    self.assertTrue(width >= at_size[0] and height >= at_size[1], (width, height))
                elif "--around" in options:
                    self.assertTrue(width < at_size[0] or height < at_size[1], (width, height))
                else:
                    self.assertEqual((width, height), at_size)

    def test_labels_name_every_parameter_button_meter_and_the_preset_menu(self):
        result = run(["--labels", os.path.join(self.out.name, "labels.png")], self.home.name)
        self.assertEqual(result.returncode, 0, result.stderr)
        parameters = subprocess.run([RENDER, "--list-parameters"], capture_output=True, text=True, check=True).stdout
        names = [line.split()[0] for line in parameters.splitlines()[1:]]
        self.assertEqual(len(names), 8)
        expected = names + ["Undo", "Save preset", "Load preset", "Delete preset", "Preset menu", "Previous preset",
                            "Next preset", "Input meter", "Output meter"]
        labelled = result.stdout.splitlines()
        for name in expected:
            self.assertIn(name, labelled)
        self.assertEqual(len(labelled), len(set(labelled)), "a name given twice")

    def test_bad_options_are_refused_with_the_reason(self):
        out = os.path.join(self.out.name, "bad.png")
        cases = [
            (["--size", "90", out], 2, "no editor size 90 %"),
            (["--menu", "everything", out], 2, "no menu \"everything\""),
            (["--submenu", "Oversampling", out], 2, "--submenu opens a submenu of the --menu"),
            (["--labels", "--menu", "presets", out], 2, "each make a picture of their own"),
            (["--bogus", out], 2, "what is --bogus?"),
            ([], 2, "no output file named"),
            (["--around", "Nothing Like This", out], 1, "no control of the editor is named Nothing Like This"),
            (["--menu", "background", "--submenu", "No Such Item", out], 1, "the menu has no item \"No Such Item\""),
        ]
        for arguments, status, reason in cases:
            with self.subTest(arguments):
                result = run(arguments, self.home.name)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    SOURCE, SCREENSHOT, RENDER = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
