#!/usr/bin/python3
"""A parametric-EQ file imported with norvane-cli draws the curve that the file's peaking
filters make, computed independently with scipy: the product of the RBJ peaking sections
at the program's 176.4 kHz, on the curve's own frequencies, within 0.05 dB. The file's
values are on the amplifier's grid (0.25 dB, 1 Hz, Q in tenths), so nothing is rounded.

Usage: peq_import_vs_scipy.py NORVANE_CLI
"""
import pathlib
import subprocess
import sys
import tempfile

import numpy as np
from scipy import signal

FS = 176400.0
# Written as room-measurement programs write them: numbered, extra spaces, a header.
PEQ = """Filter Settings file

Room EQ V5.20
Equaliser: Generic
Filter  1: ON  PK       Fc   45 Hz     Gain  -7.75 dB  Q  3.2
Filter  2: ON  PK       Fc   118 Hz    Gain   4.50 dB  Q  1.4
Filter  3: ON  PK       Fc   640 Hz    Gain  -3.25 dB  Q  6.0
Filter  4: ON  PK       Fc   2210 Hz   Gain   2.00 dB  Q  0.7
Filter  5: ON  PK       Fc   9050 Hz   Gain  -9.50 dB  Q  9.9
Filter  6: ON  PK       Fc   15500 Hz  Gain   6.25 dB  Q  0.3
"""
FILTERS = [(45, -7.75, 3.2), (118, 4.5, 1.4), (640, -3.25, 6.0), (2210, 2.0, 0.7),
           (9050, -9.5, 9.9), (15500, 6.25, 0.3)]


def peaking_db(frequencies):
    total = np.zeros(len(frequencies))
    w = 2 * np.pi * np.asarray(frequencies) / FS
    for f, gain, q in FILTERS:
        a_gain = 10 ** (gain / 40)
        w0 = 2 * np.pi * f / FS
        alpha = np.sin(w0) / (2 * q)
        b = [1 + alpha * a_gain, -2 * np.cos(w0), 1 - alpha * a_gain]
        a = [1 + alpha / a_gain, -2 * np.cos(w0), 1 - alpha / a_gain]
        _, h = signal.freqz(b, a, worN=w)
        total += 20 * np.log10(np.abs(h))
    return total


def main():
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        preset = pathlib.Path(folder, "amp.tuner")
        peq = pathlib.Path(folder, "room.txt")
        peq.write_text(PEQ)
        subprocess.run([cli, "preset", "new", str(preset)], check=True)
        imported = subprocess.run([cli, "preset", "peq-import", str(preset), "--mode", "2",
                                   "--output", "7", str(peq)], capture_output=True, text=True)
        if imported.returncode != 0 or imported.stdout:
            print("peq-import:", imported.returncode, imported.stdout, imported.stderr)
            return 1
        curve = subprocess.run([cli, "preset", "curve", str(preset), "--mode", "2", "--output",
                                "7"], check=True, capture_output=True, text=True).stdout
    rows = np.array([[float(x) for x in line.split(",")] for line in curve.split()])
    expected = peaking_db(rows[:, 0])
    worst = np.max(np.abs(rows[:, 1] - expected))
    print(f"largest difference from scipy: {worst:.6f} dB over {len(rows)} points")
    return 0 if worst <= 0.05 else 1


if __name__ == "__main__":
    sys.exit(main())
