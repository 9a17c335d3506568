#!/usr/bin/env python3
"""Checks that the module's folders include only themselves and the folders below them.

The layers, bottom to top, are the folders in LAYERS; a file belongs to the layer of the
deepest folder listed that holds it, and every folder of the module must be listed. The
Qt-free core (quorin/core/) includes no Qt header and nothing of the UI. Exits 1 and lists
every include that reaches up, a folder that belongs to no layer, and every circle of units
that include one another.

    check_layers.py [ROOT]     ROOT is the repository (default: the one holding this script)
"""
import pathlib
import re
import sys

# (layer name, folders relative to the repository), bottom first. Folders in one layer may
# include one another; a page folder's own subfolders come below the page.
LAYERS = [
    ("base libraries", ["engine", "broadcast_receiver", "bluetoothle"]),
    ("store", ["quorin/core/store"]),
    ("protocol", ["quorin/core/protocol", "quorin/core/protocol/message",
                  "quorin/core/protocol/message2"]),
    ("models", ["quorin/core/models"]),
    ("dsp", ["quorin/core/dsp"]),
    ("files", ["quorin/core/files"]),
    ("analysis", ["quorin/core/analysis"]),
    ("editing", ["quorin/core/editing"]),
    ("session", ["quorin/core/session"]),
    ("controls", ["quorin/ui/controls"]),
    ("shared views", ["quorin/ui/shared"]),
    ("equalizer graph", ["quorin/ui/equalizer/graph"]),
    ("equalizer panels", ["quorin/ui/equalizer/panels"]),
    ("pages", ["quorin/ui/equalizer", "quorin/ui/input_output", "quorin/ui/delay_bass"]),
    ("app", ["quorin/ui/app"]),
]

CORE = "quorin/core/"
SCANNED = ("engine", "broadcast_receiver", "bluetoothle", "quorin")
# Folders without sources of their own: pictures, and the folders that only hold subsystems.
NOT_LAYERED = {"quorin", "quorin/assets", "quorin/assets/images", "quorin/core", "quorin/ui"}

# The controls are widgets for any page: from the core they read only the value table.
CONTROLS_MAY_INCLUDE = {"quorin/core/store/value_ranges.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s+["<]([^">]+)[">]', re.MULTILINE)
QT_HEADER = re.compile(r"^Q[A-Za-z0-9]+(/|$)")


def folder_of(path):
    return path.rsplit("/", 1)[0] if "/" in path else ""


def layer_of(path):
    """The index of the layer of the deepest listed folder holding path, or None."""
    folder = folder_of(path)
    while folder:
        for index, (_, folders) in enumerate(LAYERS):
            if folder in folders:
                return index
        if folder in NOT_LAYERED or folder == "quorin":
            return None
        folder = folder_of(folder)
    return None


def unit_of(path):
    return path.rsplit(".", 1)[0]


def circles(edges):
    """Each circle of units that include one another, once, as a list of units."""
    found = []
    state = {}  # unit -> 1 while on the path, 2 when done

    def visit(unit, path):
        state[unit] = 1
        path.append(unit)
        for target in sorted(edges.get(unit, ())):
            if state.get(target) == 1:
                found.append(path[path.index(target):] + [target])
            elif target not in state:
                visit(target, path)
        path.pop()
        state[unit] = 2

    for unit in sorted(edges):
        if unit not in state:
            visit(unit, [])
    return found


def include_problem(path, own, included, root):
    """What is wrong with path (in layer own) including included, or None."""
    if path.startswith(CORE) and (QT_HEADER.match(included) or included.startswith("quorin/ui/")):
        return f"{path} (core) includes {included} (the UI or Qt)"
    if not (root / included).exists():
        return None  # a header of the standard library or of another package
    target = layer_of(included)
    if target is None:
        return None
    if target > own:
        return f"{path} ({LAYERS[own][0]}) includes {included} ({LAYERS[target][0]})"
    if (LAYERS[own][0] == "controls" and target < own and
            not included.startswith(("quorin/ui/controls/", "engine/")) and
            included not in CONTROLS_MAY_INCLUDE):
        return f"{path} (controls) includes {included}"
    return None


def check(root):
    problems = []
    edges = {}
    sources = [p for folder in SCANNED if (root / folder).is_dir()
               for p in (root / folder).rglob("*") if p.suffix in (".h", ".cpp")]
    for source in sorted(sources):
        path = source.relative_to(root).as_posix()
        if path.startswith("quorin/assets/"):
            continue
        own = layer_of(path)
        if own is None:
            problems.append(f"{path}: its folder {folder_of(path)}/ belongs to no layer")
            continue
        for included in INCLUDE.findall(source.read_text(encoding="utf-8")):
            if unit_of(included) != unit_of(path) and (root / included).exists():
                edges.setdefault(unit_of(path), set()).add(unit_of(included))
            problem = include_problem(path, own, included, root)
            if problem:
                problems.append(problem)
    for circle in circles(edges):
        problems.append("units include one another: " + " -> ".join(circle))
    return problems


def main(argv):
    root = pathlib.Path(argv[1]).resolve() if len(argv) > 1 else \
        pathlib.Path(__file__).resolve().parent.parent
    problems = check(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
