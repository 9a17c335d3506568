#!/usr/bin/env python3
"""Fails while a text the user reads has no English.

Two checks:
1. Every Chinese string literal in the program's sources (quorin/) is marked for translation:
   it is an argument of tr(), translate(), QT_TR_NOOP(), QT_TRANSLATE_NOOP() or
   NORVANE_TRANSLATE_NOOP(), or of a log call (logs are for developers and stay as they are).
2. lupdate, run over the sources into a temporary copy of i18n/norvane_en.ts, finds no text
   without a finished English translation: a text added or changed in the code and not yet
   translated in the .ts file fails here.

Usage: check_translations.py [LUPDATE]
"""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

ROOT = pathlib.Path(__file__).resolve().parent.parent
TS_FILE = ROOT / "i18n" / "norvane_en.ts"
SOURCES = ROOT / "quorin"
LUPDATE_OPTIONS = ["-locations", "none", "-no-obsolete", "-tr-function-alias",
                   "QT_TRANSLATE_NOOP+=NORVANE_TRANSLATE_NOOP"]

TRANSLATING = {"tr", "translate", "QT_TR_NOOP", "QT_TRANSLATE_NOOP", "QT_TRANSLATE_NOOP3",
               "NORVANE_TRANSLATE_NOOP", "log"}
# Texts that are the same in every language: each language's own name on the About page.
UNTRANSLATED = {("quorin/ui/shared/about_page.cpp", "中文")}

CHINESE = re.compile(r"[\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]")
TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\((.*?)\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                   re.DOTALL)


def sources():
    for path in sorted(SOURCES.rglob("*")):
        if path.suffix in (".h", ".cpp") and "assets" not in path.parts:
            yield path


def calling_function(code, position):
    """The name of the innermost call whose parenthesis is open at `position` in `code` (with
    comments and literals blanked), or None."""
    depth = 0
    for index in range(position - 1, -1, -1):
        character = code[index]
        if character in ")]}":
            depth += 1
        elif character in "([{":
            if depth == 0:
                if character != "(":
                    return None
                name = re.search(r"([A-Za-z_][A-Za-z_0-9]*)\s*$", code[:index])
                return name.group(1) if name else None
            depth -= 1
        elif character == ";" and depth == 0:
            return None
    return None


def unmarked_literals():
    found = []
    for path in sources():
        text = path.read_text(encoding="utf-8")
        relative = path.relative_to(ROOT).as_posix()
        # The code with comments and literals blanked, positions kept.
        blanked = list(text)
        literals = []
        for match in TOKEN.finditer(text):
            token = match.group(0)
            if token.startswith(('"', 'R"')):
                literals.append((match.start(), token))
            for index in range(match.start(), match.end()):
                if blanked[index] != "\n":
                    blanked[index] = " "
        code = "".join(blanked)
        for start, literal in literals:
            if not CHINESE.search(literal):
                continue
            content = literal[1:-1]
            if (relative, content) in UNTRANSLATED:
                continue
            if calling_function(code, start) in TRANSLATING:
                continue
            line = text.count("\n", 0, start) + 1
            found.append(f"{relative}:{line}: {literal} is shown untranslated")
    return found


def unfinished_translations(lupdate):
    with tempfile.TemporaryDirectory() as folder:
        copy = pathlib.Path(folder) / TS_FILE.name
        shutil.copyfile(TS_FILE, copy)
        listed = pathlib.Path(folder) / "sources.txt"
        listed.write_text("\n".join(str(path) for path in sources()) + "\n", encoding="utf-8")
        result = subprocess.run([lupdate, *LUPDATE_OPTIONS, "-I", str(ROOT), f"@{listed}", "-ts",
                                 str(copy)],
                                capture_output=True, text=True)
        if result.returncode != 0:
            return [f"lupdate failed: {result.stderr.strip()}"]
        found = []
        for context in ElementTree.parse(copy).getroot().iter("context"):
            name = context.findtext("name")
            for message in context.iter("message"):
                translation = message.find("translation")
                if (translation is None or translation.get("type") == "unfinished" or
                        not (translation.text or "").strip()):
                    source = message.findtext("source")
                    found.append(f"{name}: \"{source}\" has no English in {TS_FILE.relative_to(ROOT)}")
        return found


def main():
    lupdate = sys.argv[1] if len(sys.argv) > 1 else shutil.which("lupdate") or "/usr/lib/qt6/bin/lupdate"
    problems = unmarked_literals() + unfinished_translations(lupdate)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} text(s) without English; mark them for translation, run "
              "`cmake --build <build dir> --target update_translations` and translate them")
        return 1
    print("every text has its English")
    return 0


if __name__ == "__main__":
    sys.exit(main())
