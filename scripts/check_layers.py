#!/usr/bin/env python3
"""Checks that the module's sources include only their own layer and the layers below it.

The layers, bottom to top, are listed in LAYERS; a file belongs to the first layer with a
pattern that matches its path. Exits 1 and lists every include that reaches up, or a file
that belongs to no layer.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# (name, path patterns relative to the repository), bottom first.
LAYERS = [
    ("base libraries", [r"engine/", r"broadcast_receiver/", r"bluetoothle/"]),
    ("store and values", [r"quorin/(byte_io|value_ranges|notifier|selection|parameter_layout|data_center|"
                          r"parameter_ranges|filters|translation)\.(h|cpp)$"]),
    ("frames", [r"quorin/(frame|link_events)\.(h|cpp)$"]),
    ("message kinds", [r"quorin/message/", r"quorin/message2/"]),
    ("decoding and transport", [r"quorin/(message_center|bluetooth_le_communicator)\.(h|cpp)$"]),
    ("parameter notifiers and device", [r"quorin/models/"]),
    ("computations over a store", [r"quorin/(acoustic_sum|auto_eq|config|equalizer_response|kept_work|history)\.(h|cpp)$",
                                   r"quorin/tuning_files/"]),
    ("controls", [r"quorin/controls/"]),
    ("shared views", [r"quorin/ui/[^/]+\.(h|cpp)$"]),
    ("pages", [r"quorin/ui/(equalizer|input_output|delay_bass)/"]),
    ("home", [r"quorin/main\.(h|cpp)$", r"quorin/home/", r"quorin/app_module\.cpp$"]),
]

# The controls are widgets for any page: from the core they read only the value table.
CONTROLS_MAY_INCLUDE = {"quorin/value_ranges.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(path):
    for index, (_, patterns) in enumerate(LAYERS):
        if any(re.match(pattern, path) for pattern in patterns):
            return index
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


def main():
    problems = []
    edges = {}
    sources = [p for folder in ("engine", "broadcast_receiver", "bluetoothle", "quorin")
               for p in (ROOT / folder).rglob("*") if p.suffix in (".h", ".cpp")]
    for source in sorted(sources):
        path = source.relative_to(ROOT).as_posix()
        if "/assets/" in path:
            continue
        own = layer_of(path)
        if own is None:
            problems.append(f"{path}: belongs to no layer")
            continue
        for included in INCLUDE.findall(source.read_text(encoding="utf-8")):
            target = layer_of(included)
            if unit_of(included) != unit_of(path) and (ROOT / included).exists():
                edges.setdefault(unit_of(path), set()).add(unit_of(included))
            if target is None:
                continue  # a header of Qt, a plugin's or the standard library
            if target > own:
                problems.append(f"{path} ({LAYERS[own][0]}) includes {included} "
                                f"({LAYERS[target][0]})")
            elif (LAYERS[own][0] == "controls" and target < own and
                  not included.startswith(("quorin/controls/", "engine/")) and
                  included not in CONTROLS_MAY_INCLUDE):
                problems.append(f"{path} (controls) includes {included}")
    for circle in circles(edges):
        problems.append("units include one another: " + " -> ".join(circle))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
