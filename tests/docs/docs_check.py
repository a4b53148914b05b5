"""What README.md and the pages under docs/ promise, against what the tree and the build have.

Each check returns a list of faults, one line each, naming the page and what is wrong:
- every relative link and picture resolves, a heading's anchor included;
- every command given as a build, install or run step is one the build provides: make targets
  among the Makefile's, package files among those the build makes, programs among the built
  package's, archive's and build tree's, and zephin-render's and install.sh's options among those
  their --help lists;
- the README keeps the two set-up commands under "Building from source".
"""

import os
import re
import shlex
from dataclasses import dataclass, field

SETUP_COMMANDS = ["make run", "make test"]
SETUP_SECTION = "Building from source"


@dataclass
class Facts:
    """What the build provides, to check the pages against."""
    make_targets: set
    programs: set  # program names a user or developer can run
    build_programs: set  # paths under the build folder, as "build/..."
    package_files: set  # file names of what users install
    package_paths: set  # paths the Debian package installs, as "/usr/..."
    package_name: str
    archive_folder: str  # the folder the archive unpacks into
    options: dict  # program name -> the options its --help lists
    pending: list = field(default_factory=list)  # (kind, name) that other work still brings


@dataclass
class Page:
    path: str  # relative to the source folder
    text: str


# --- Markdown, as far as the checks need it ------------------------------------------------------

FENCE = re.compile(r"^\s*```")
CODE_SPAN = re.compile(r"(`+)(.+?)\1", re.S)
LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
HTML_LINK = re.compile(r"<(?:img|a)\s[^>]*?(?:src|href)\s*=\s*\"([^\"]+)\"", re.I)
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")


def code_blocks(text):
    """The lines of fenced and indented code blocks, and the text with them blanked out."""
    lines = text.split("\n")
    code, prose = [], []
    fenced = False
    previous_blank = True
    in_indented = False
    for line in lines:
        if FENCE.match(line):
            fenced = not fenced
            prose.append("")
            continue
        if fenced:
            code.append(line.strip())
            prose.append("")
            continue
        indented = line.startswith("    ") and line.strip() != ""
        # An indented block starts after a blank line; within a list item it continues the item,
        # which the pages here never do with a command.
        if indented and (previous_blank or in_indented):
            in_indented = True
            code.append(line.strip())
            prose.append("")
        else:
            in_indented = in_indented and line.strip() == ""
            prose.append(line)
        previous_blank = line.strip() == ""
    return code, "\n".join(prose)


def code_spans(prose):
    return [m.group(2).strip() for m in CODE_SPAN.finditer(prose)]


def without_code_spans(prose):
    return CODE_SPAN.sub("", prose)


def slug(heading):
    """The anchor GitHub gives a heading."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = re.sub(r"[^\w\- ]", "", text.lower())
    return text.replace(" ", "-")


def anchors(text):
    _, prose = code_blocks(text)
    seen = {}
    found = set()
    for line in prose.split("\n"):
        m = HEADING.match(line)
        if not m:
            continue
        base = slug(m.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def sections(text):
    """Each heading's text with the lines under it, up to the next heading of its level or above."""
    lines = text.split("\n")
    headings = [(i, len(m.group(1)), m.group(2)) for i, m in ((i, HEADING.match(l)) for i, l in enumerate(lines)) if m]
    result = {}
    for n, (start, level, name) in enumerate(headings):
        end = next((i for i, other, _ in headings[n + 1:] if other <= level), len(lines))
        result[name] = "\n".join(lines[start + 1:end])
    return result


# --- Links -------------------------------------------------------------------------------------------

def pending_names(facts, kind):
    return {name for k, name in facts.pending if k == kind}


def check_links(page, source, facts):
    faults = []
    _, prose = code_blocks(page.text)
    prose = without_code_spans(prose)
    targets = [m.group(1) for m in LINK.finditer(prose)] + [m.group(1) for m in HTML_LINK.finditer(prose)]
    folder = os.path.dirname(page.path)
    for target in targets:
        if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
            continue  # another site's
        path, _, anchor = target.partition("#")
        relative = os.path.normpath(os.path.join(folder, path)) if path else page.path
        full = os.path.join(source, relative)
        if not os.path.exists(full):
            if relative not in pending_names(facts, "picture"):
                faults.append(f"{page.path}: {target}: no {relative}")
            continue
        if anchor and relative.endswith(".md"):
            with open(full, encoding="utf-8") as f:
                if anchor not in anchors(f.read()):
                    faults.append(f"{page.path}: {target}: {relative} has no heading #{anchor}")
    return faults


# --- Commands ---------------------------------------------------------------------------------------

# Words that start a command in a code span; in code blocks every line is a command.
COMMAND_WORDS = {"make", "sudo", "apt", "apt-get", "tar", "man", "pw-jack", "install.sh"}
PASS_THROUGH = {"sudo", "pw-jack"}  # run the command that follows them
PACKAGE_FILE = re.compile(r"^(?:\./)?(zephin[-_][^\s/]*?\.(?:deb|tar\.gz))$", re.I)


def is_command(span):
    """A code span that gives a command, not a file's or a folder's name."""
    first = span.split()[0] if span.split() else ""
    if "<" in first or PACKAGE_FILE.match(first):
        return False
    if first.startswith("build/"):
        return "." not in os.path.basename(first) and not first.endswith("/")
    return first in COMMAND_WORDS or first.startswith("zephin") or first.endswith("/install.sh")


def words_of(command):
    try:
        words = shlex.split(command, comments=True)
    except ValueError:
        words = command.split()
    while words and (words[0] in PASS_THROUGH or re.match(r"^[A-Z_]+=", words[0])):
        words = words[1:]
    return words


def options_of(words):
    return [w.split("=")[0] for w in words if w.startswith("--")]


def allowed_package_files(facts):
    return facts.package_files | expand_pending_files(facts)


def check_package_file(name, facts, page, command):
    if name not in allowed_package_files(facts):
        return [f"{page.path}: `{command}`: the build makes no {name} (it makes {', '.join(sorted(facts.package_files))})"]
    return []


def expand_pending_files(facts):
    return {name.replace("<version>", version) for name in pending_names(facts, "file")
            for version in versions(facts)}


def versions(facts):
    found = set()
    for name in facts.package_files:
        m = re.match(r"^zephin[_-]([0-9][0-9.]*[0-9])[_-]", name)
        if m:
            found.add(m.group(1))
    return found


def check_command(command, page, facts):
    words = words_of(command)
    if not words:
        return []
    program, arguments = words[0], words[1:]
    where = f"{page.path}: `{command}`"
    faults = []
    if program == "make":
        for target in arguments:
            if target.startswith("-") or "=" in target:
                continue
            if target in pending_names(facts, "make"):
                if target in facts.make_targets:
                    faults.append(f"{where}: make {target} is in the Makefile now: take it off tests/docs/pending.txt")
            elif target not in facts.make_targets:
                faults.append(f"{where}: the Makefile has no target {target}")
    elif program in ("apt", "apt-get"):
        for argument in arguments[1:]:
            m = PACKAGE_FILE.match(argument)
            if m:
                faults += check_package_file(m.group(1), facts, page, command)
            elif argument.startswith("zephin") and argument != facts.package_name:
                faults.append(f"{where}: the package is called {facts.package_name}, not {argument}")
    elif program == "tar":
        for argument in arguments:
            m = PACKAGE_FILE.match(argument)
            if m:
                faults += check_package_file(m.group(1), facts, page, command)
    elif program == "man":
        for argument in arguments:
            if not any(re.match(rf"^/usr/share/man/man[1-9]/{re.escape(argument)}\.[1-9]\.gz$", p) for p in facts.package_paths):
                faults.append(f"{where}: the Debian package has no manual page {argument}")
    elif program == "install.sh" or program.endswith("/install.sh"):
        folder = os.path.dirname(program)
        folders = {name[:-len(".tar.gz")] for name in allowed_package_files(facts) if name.endswith(".tar.gz")}
        if folder not in ("", ".") and folder not in folders:
            faults.append(f"{where}: the archive unpacks into {facts.archive_folder}, not {folder}")
        faults += check_options("install.sh", arguments, where, facts)
    elif program.startswith("build/"):
        if program not in facts.build_programs:
            faults.append(f"{where}: the build makes no {program}")
        faults += check_options(os.path.basename(program), arguments, where, facts)
    elif program.startswith("zephin"):
        if program not in facts.programs:
            faults.append(f"{where}: no program {program} among the build's and the packages' ({', '.join(sorted(facts.programs))})")
        faults += check_options(program, arguments, where, facts)
    return faults


def check_options(program, arguments, where, facts):
    known = facts.options.get(program)
    if known is None:
        return []
    return [f"{where}: {program} has no option {option}" for option in options_of(arguments) if option not in known]


def check_commands(page, facts):
    code, prose = code_blocks(page.text)
    commands = [line for line in code if line]
    spans = code_spans(prose)
    commands += [span for span in spans if is_command(span)]
    faults = []
    for command in commands:
        faults += check_command(command, page, facts)
    # Package files and the Debian package's paths named anywhere in code.
    for span in spans + code:
        for word in span.split():
            name = word.replace("<version>", next(iter(versions(facts)), "<version>"))
            m = PACKAGE_FILE.match(name)
            if m and not is_command(span):
                faults += check_package_file(m.group(1), facts, page, span)
            if re.match(r"^/usr/(lib|share|bin)/", word) and "zephin" in word.lower():
                path = word.rstrip(".,;:)")
                if not any(p == path or p.startswith(path + "/") for p in facts.package_paths):
                    faults.append(f"{page.path}: `{span}`: the Debian package installs no {path}")
    return faults


def check_setup_commands(readme):
    for name, body in sections(readme.text).items():
        if name.startswith(SETUP_SECTION):
            code, _ = code_blocks(body)
            return [f"{readme.path}: \"{SETUP_SECTION}\" no longer gives `{c}`" for c in SETUP_COMMANDS if c not in code]
    return [f"{readme.path}: no \"{SETUP_SECTION}\" section"]


def check_pending(source, facts):
    return [f"tests/docs/pending.txt: {name} is drawn now: take it off the list"
            for name in pending_names(facts, "picture") if os.path.exists(os.path.join(source, name))]


def check_all(source, pages, facts):
    faults = check_pending(source, facts)
    for page in pages:
        faults += check_links(page, source, facts) + check_commands(page, facts)
        if page.path == "README.md":
            faults += check_setup_commands(page)
    return faults


# --- The tree and the build -------------------------------------------------------------------------

def read_pages(source):
    paths = ["README.md"]
    for folder, _, files in os.walk(os.path.join(source, "docs")):
        paths += [os.path.relpath(os.path.join(folder, f), source) for f in files if f.endswith(".md")]
    pages = []
    for path in sorted(paths):
        with open(os.path.join(source, path), encoding="utf-8") as f:
            pages.append(Page(path, f.read()))
    return pages


def make_targets(makefile_text):
    targets = set()
    for line in makefile_text.split("\n"):
        m = re.match(r"^([A-Za-z0-9_.%/ -]+?)\s*:(?!=)", line)
        if m and not line.startswith(".") and not re.match(r"^[A-Za-z0-9_]+\s*[:?+]?=", line):
            targets.update(m.group(1).split())
    return targets


def read_pending(path):
    pending = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if line:
                kind, _, name = line.partition(" ")
                pending.append((kind, name.strip()))
    return pending


def help_options(help_text):
    return set(re.findall(r"(?<![\w-])(--[a-z][a-z0-9-]*)", help_text))
