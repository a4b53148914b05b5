"""README.md and the pages under docs/ against the tree and the build (docs_check.py says what
is checked); and, on small pages, that each kind of fault is caught.

Usage: docs_test.py SOURCE_DIR BUILD_DIR DEB ARCHIVE ZEPHIN_RENDER [TEST ...]
(DEB and ARCHIVE are the Debian package and the archive the build makes: `make test-release`
makes them before it runs the tests)
"""

import os
import subprocess
import sys
import tarfile
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import docs_check  # noqa: E402
from docs_check import Facts, Page  # noqa: E402

SOURCE = BUILD = DEB = ARCHIVE = RENDER = None  # from the command line


def build_programs(build):
    """The build's own programs, as "build/PATH" and by name: every executable file named zephin-*."""
    paths, names = set(), set()
    for folder, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d not in ("CMakeFiles", "Testing", "_deps") and not d.endswith(".dir")]
        for name in files:
            full = os.path.join(folder, name)
            if name.startswith("zephin") and os.access(full, os.X_OK) and os.path.isfile(full):
                paths.add("build/" + os.path.relpath(full, build))
                names.add(name)
    return paths, names


def real_facts():
    for path, what in ((DEB, "the Debian package"), (ARCHIVE, "the archive")):
        if not os.path.exists(path):
            raise AssertionError(f"{what} {path} is not built: build the targets deb and archive first")
    listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", DEB], check=True, capture_output=True).stdout
    with tempfile.TemporaryFile() as f:
        f.write(listing)
        f.seek(0)
        with tarfile.open(fileobj=f) as deb:
            package_paths = {"/" + os.path.normpath(m.name) for m in deb.getmembers()}
    package_name = subprocess.run(["dpkg-deb", "--field", DEB, "Package"], check=True, capture_output=True,
                                  text=True).stdout.strip()
    with tarfile.open(ARCHIVE) as archive:
        members = archive.getnames()
    archive_folder = os.path.commonpath(members)
    archive_programs = {os.path.basename(m) for m in members if os.path.dirname(m) == f"{archive_folder}/bin"}
    paths, built = build_programs(BUILD)
    with open(os.path.join(SOURCE, "Makefile"), encoding="utf-8") as f:
        targets = docs_check.make_targets(f.read())
    install_help = subprocess.run(["sh", os.path.join(SOURCE, "packaging", "archive", "install.sh"), "--help"],
                                  check=True, capture_output=True, text=True).stdout
    render_help = subprocess.run([RENDER, "--help"], check=True, capture_output=True, text=True).stdout
    return Facts(make_targets=targets,
                 programs={os.path.basename(p) for p in package_paths if p.startswith("/usr/bin/")} | archive_programs | built,
                 build_programs=paths,
                 package_files={os.path.basename(DEB), os.path.basename(ARCHIVE)},
                 package_paths=package_paths,
                 package_name=package_name,
                 archive_folder=archive_folder,
                 options={"zephin-render": docs_check.help_options(render_help),
                          "install.sh": docs_check.help_options(install_help)},
                 pending=docs_check.read_pending(os.path.join(SOURCE, "tests", "docs", "pending.txt")))


class ThePages(unittest.TestCase):
    def test_every_link_picture_and_command_is_one_the_tree_and_the_build_have(self):
        pages = docs_check.read_pages(SOURCE)
        self.assertIn("docs/manual.md", [p.path for p in pages])
        faults = docs_check.check_all(SOURCE, pages, real_facts())
        self.assertEqual(faults, [], "\n" + "\n".join(faults))


# A build as small as the cases below need.
FACTS = Facts(make_targets={"run", "test", "package", "bench"},
              programs={"zephin", "zephin-render"},
              build_programs={"build/tools/render/zephin-render"},
              package_files={"zephin_1.2.3_amd64.deb", "zephin-1.2.3-linux-x86_64.tar.gz"},
              package_paths={"/usr", "/usr/lib", "/usr/lib/vst3", "/usr/lib/vst3/ZEPHIN.vst3", "/usr/bin/zephin",
                             "/usr/share/man/man1/zephin-render.1.gz"},
              package_name="zephin",
              archive_folder="zephin-1.2.3-linux-x86_64",
              options={"zephin-render": {"--preset", "--help"}, "install.sh": {"--system", "--uninstall"}},
              pending=[("make", "arm64"), ("make", "bench"), ("picture", "docs/soon.png"),
                       ("file", "zephin_<version>_arm64.deb")])

GOOD_README = """# Title

## Install

    sudo apt install ./zephin_1.2.3_amd64.deb

See [the manual](docs/manual.md#troubleshooting) and ![a picture](docs/editor.png).

## Building from source

    make run

and

    make test
"""

GOOD_MANUAL = """# Manual

## Troubleshooting

Run `zephin-render --preset "HOT TAPE" in.wav out.wav`, or `make package`. Text in `code like
[this](nowhere.md)` is not a link. The plug-in is in `/usr/lib/vst3/ZEPHIN.vst3`.

```
tar xzf zephin-1.2.3-linux-x86_64.tar.gz
zephin-1.2.3-linux-x86_64/install.sh --system
build/tools/render/zephin-render --help
```

Soon: ![the A/B area](soon.png), `make arm64`, `zephin_<version>_arm64.deb`.
"""


class EachFaultIsCaught(unittest.TestCase):
    # (what, the page changed, the file changed, a fault expected, or None for none)
    CASES = [
        ("pages as they should be", None, None, None, None),
        ("a link to a missing page", "docs/manual.md", "[x](missing.md)", "docs/manual.md: missing.md: no docs/missing.md", None),
        ("a missing picture", "README.md", "![x](docs/nothing.png)", "no docs/nothing.png", None),
        ("a heading that is not there", "README.md", "[x](docs/manual.md#no-such)", "has no heading #no-such", None),
        ("an anchor on the page itself", "docs/manual.md", "[x](#troubleshooting) [y](#gone)", "#gone", None),
        ("a make target the Makefile lacks", "README.md", "    make charts", "the Makefile has no target charts", None),
        ("a pending target that exists now", "docs/manual.md", "`make bench`", "make bench is in the Makefile now", None),
        ("a program nobody makes", "docs/manual.md", "`zephin-fast in.wav`", "no program zephin-fast", None),
        ("an option zephin-render does not have", "docs/manual.md", "`zephin-render --faster x.wav`",
         "zephin-render has no option --faster", None),
        ("a build program that is not built", "docs/manual.md", "    build/tools/zephin-render x.wav",
         "the build makes no build/tools/zephin-render", None),
        ("a package file of another version", "README.md", "    sudo apt install ./zephin_9.9.9_amd64.deb",
         "the build makes no zephin_9.9.9_amd64.deb", None),
        ("a package file named in passing", "docs/manual.md", "`zephin-<version>-linux-x86-64.tar.gz`",
         "the build makes no zephin-1.2.3-linux-x86-64.tar.gz", None),
        ("the package under another name", "README.md", "    sudo apt purge zephin-plugin", "the package is called zephin", None),
        ("an archive folder that is not the archive's", "docs/manual.md", "    zephin-1.2.3-linux/install.sh",
         "the archive unpacks into zephin-1.2.3-linux-x86_64", None),
        ("an option install.sh does not have", "docs/manual.md", "`install.sh --everywhere`", "install.sh has no option --everywhere", None),
        ("a manual page the package lacks", "docs/manual.md", "`man zephin`", "no manual page zephin", None),
        ("a package path the package lacks", "docs/manual.md", "`/usr/lib/lv2/ZEPHIN.lv2`", "installs no /usr/lib/lv2/ZEPHIN.lv2", None),
        ("the README without make test", "README.md", None, "no longer gives `make test`", ("    make test\n", "")),
        ("the README without its section", "README.md", None, "no \"Building from source\" section",
         ("## Building from source", "## Build")),
        ("a pending picture that is drawn now", None, None, "docs/soon.png is drawn now", "docs/soon.png"),
    ]

    def faults(self, page_changed, added, replaced, drawn):
        with tempfile.TemporaryDirectory() as source:
            texts = {"README.md": GOOD_README, "docs/manual.md": GOOD_MANUAL}
            if replaced is not None:
                texts[page_changed] = texts[page_changed].replace(*replaced)
            if added is not None:
                texts[page_changed] += "\n" + added + "\n"
            for path, text in texts.items():
                os.makedirs(os.path.join(source, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(source, path), "w", encoding="utf-8") as f:
                    f.write(text)
            for picture in ["docs/editor.png"] + ([drawn] if drawn else []):
                open(os.path.join(source, picture), "wb").close()
            return docs_check.check_all(source, docs_check.read_pages(source), FACTS)

    def test_each_fault_is_reported_and_good_pages_have_none(self):
        for what, page, added, expected, change in self.CASES:
            with self.subTest(what):
                replaced = change if isinstance(change, tuple) else None
                drawn = change if isinstance(change, str) else None
                faults = self.faults(page, added, replaced, drawn)
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertTrue(any(expected in f for f in faults), f"expected {expected!r} in {faults}")

    def test_targets_are_read_from_rules_not_from_variables(self):
        makefile = "BUILD ?= build\nX := $(shell a:b)\n.PHONY: run\nrun: install\n\t@echo\ntest-release build-tests: x\n"
        self.assertEqual(docs_check.make_targets(makefile), {"run", "test-release", "build-tests"})

    def test_anchors_are_the_ones_github_makes(self):
        text = "# A/B: two settings\n## The documentation's checks\n## `zephin-render`\n## Same\n## Same\n"
        self.assertEqual(docs_check.anchors(text),
                         {"ab-two-settings", "the-documentations-checks", "zephin-render", "same", "same-1"})


if __name__ == "__main__":
    SOURCE, BUILD, DEB, ARCHIVE, RENDER = sys.argv[1:6]
    unittest.main(argv=[sys.argv[0]] + sys.argv[6:], verbosity=2)
