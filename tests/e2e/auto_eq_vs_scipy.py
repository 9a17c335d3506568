#!/usr/bin/python3
"""An automatic EQ fitted by norvane-cli, checked against an independent computation with
numpy and scipy (Debian python3-scipy).

Two synthetic car-like measurements (cabin gain, room modes, a narrow reflection dip, a
tweeter peak, the driver's roll-offs) are written as a room-measurement program exports
them; `preset new` and `preset peq-import` give an output a 24 dB/oct high-pass and one
peaking band; `preset auto-eq` fits the output to the default house curve and reports the
RMS error before and after. From the preset it wrote (`preset dump`) the predicted curves
are recomputed here: the measurements interpolated linearly in dB over log frequency onto
the curve's 1024-point grid (20 Hz - 20 kHz at 176.4 kHz), averaged in power, smoothed over
1/6 octave; the RBJ peaking sections of all 36 bands and the Butterworth crossover
(scipy.signal.butter, zeros/poles/gain) added in dB; the house curve's level aligned to
measurement plus crossover over the match range (the median of their difference there).
Both reported RMS values must agree within 0.01 dB, and the fitted bands must keep the
limits given: every value on the amplifier's grid, no band above the boost limit, the whole
equalizer's boost within its limit at every point, Q within its range.

Usage: auto_eq_vs_scipy.py NORVANE_CLI
"""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

import numpy as np
from scipy import signal

FS = 176400.0
W = np.logspace(np.log10(2 * np.pi * 20 / FS), np.log10(2 * np.pi * 20000 / FS), 1024)
GRID = W * FS / (2 * np.pi)
SLOPES = [0, -6, -12, -18, -24]
MODE, OUTPUT = 1, 2
MAX_BOOST, MAX_TOTAL_BOOST, Q_RANGE, BANDS = 2.5, 2.0, (0.7, 8.0), 20
# A rise of the whole equalizer up to this counts as no boost (a boost band's skirt).
BOOST_TOLERANCE = 0.05
TOLERANCE_DB = 0.01

# Room-measurement programs write the high-pass as a comment that peq-import reads back.
PEQ = """# Crossover: HP 45 Hz 24 dB/oct; LP 20000 Hz 0 dB/oct
Filter 1: ON PK Fc 250 Hz Gain -4.5 dB Q 2.0
"""


def bump(f, centre, db, octaves):
    return db * np.exp(-0.5 * (np.log2(f / centre) / octaves) ** 2)


def car_response(f, position):
    """A car-like response in dB; `position` moves the microphone a little."""
    level = 85 + 9 / (1 + (f / 55) ** 2)                   # cabin gain
    level += bump(f, 68 + 4 * position, 7, 0.12)              # room modes
    level += bump(f, 142, 5 - position, 0.08)
    level += bump(f, 310, -5, 0.25)
    level += bump(f, 1150 + 60 * position, -12, 0.04)         # reflection dip, narrow
    level += bump(f, 3300, 6 + 2 * position, 0.35)            # tweeter peak
    level -= 10 * np.log10(1 + (25 / f) ** 8)                 # the woofer's low end
    level -= 10 * np.log10(1 + (f / 16000) ** 6)              # the tweeter's top
    level += 0.6 * np.sin(np.log2(f) * 5 + position)          # ripple
    return level


def write_measurement(path, position):
    f = np.logspace(np.log10(18), np.log10(21000), 700)
    rows = "\n".join(f"{x:.4f}\t{y:.4f}\t0" for x, y in zip(f, car_response(f, position)))
    path.write_text("* Measurement data\nFreq(Hz)\tSPL(dB)\tPhase(degrees)\n" + rows + "\n")
    return f, np.round(car_response(f, position), 4)


def on_grid(frequencies, levels):
    """Linear in dB over log frequency, NaN outside what was measured."""
    x = np.log(GRID)
    inside = (GRID >= frequencies[0]) & (GRID <= frequencies[-1])
    return np.where(inside, np.interp(x, np.log(frequencies), levels), np.nan)


def averaged(measurements, octaves=1 / 6):
    power = np.mean([10 ** (on_grid(f, level) / 10) for f, level in measurements], axis=0)
    level = 10 * np.log10(power)
    octave = np.log2(GRID)
    smooth = np.full(len(GRID), np.nan)
    for i in range(len(GRID)):
        window = (np.abs(octave - octave[i]) <= octaves / 2) & ~np.isnan(level)
        if not np.isnan(level[i]):
            smooth[i] = np.mean(level[window])
    return smooth


def peaking_db(bands):
    total = np.zeros(len(W))
    for band in bands:
        # The program designs every band with Q + 1e-6 and gain + 1e-6 dB.
        a_gain = 10 ** ((band["gain"] / 100 + 1e-6) / 40)
        w0 = 2 * np.pi * band["frequency"] / FS
        alpha = np.sin(w0) / (2 * (band["qValue"] / 10 + 1e-6))
        b = [1 + alpha * a_gain, -2 * np.cos(w0), 1 - alpha * a_gain]
        a = [1 + alpha / a_gain, -2 * np.cos(w0), 1 - alpha / a_gain]
        _, h = signal.freqz(b, a, worN=W)
        total += 20 * np.log10(np.abs(h))
    return total


def crossover_db(crossover):
    total = np.zeros(len(W))
    for slope, f, kind in ((crossover["highSlope"], crossover["highFrequency"], "highpass"),
                           (crossover["lowSlope"], crossover["lowFrequency"], "lowpass")):
        order = SLOPES.index(slope) if slope in SLOPES else 0
        if order > 0:
            z, p, k = signal.butter(order, f, btype=kind, fs=FS, output="zpk")
            _, h = signal.freqz_zpk(z, p, k, worN=W)
            total += 20 * np.log10(np.abs(h))
    return total


def house_curve(f, shelf=6, corner=100, tilt=-1, tilt_corner=1000):
    return shelf / (1 + (f / corner) ** 2) + np.where(f > tilt_corner,
                                                      tilt * np.log2(f / tilt_corner), 0)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cli = sys.argv[1]

    def run(*arguments):
        done = subprocess.run([cli, *map(str, arguments)], capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"{' '.join(map(str, arguments))}: exit {done.returncode}: {done.stderr}")
        return done.stdout

    def output_of(preset):
        mode = json.loads(run("preset", "dump", preset))["modes"][MODE]
        return mode["equalizers"][OUTPUT], mode["crossOvers"][OUTPUT]

    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        preset, peq = folder / "car.tuner", folder / "start.txt"
        measurements = [write_measurement(folder / f"mic{n}.txt", n) for n in (0, 1)]
        peq.write_text(PEQ)
        run("preset", "new", preset)
        run("preset", "peq-import", preset, "--mode", MODE, "--output", OUTPUT, peq)
        before, crossover = output_of(preset)
        report = run("preset", "auto-eq", preset, "--mode", MODE, "--output", OUTPUT,
                     "--measurement", folder / "mic0.txt", "--measurement", folder / "mic1.txt",
                     "--max-boost", MAX_BOOST, "--max-total-boost", MAX_TOTAL_BOOST,
                     "--q", f"{Q_RANGE[0]}-{Q_RANGE[1]}", "--bands", BANDS)
        after, _ = output_of(preset)

    lines = report.splitlines()
    found = re.fullmatch(r"rms before ([0-9.]+) dB, after ([0-9.]+) dB over ([0-9.]+)-([0-9.]+) Hz",
                         lines[0])
    if not found:
        sys.exit(f"unexpected report: {lines[0]!r}")
    reported_before, reported_after, low, high = map(float, found.groups())

    measured = averaged(measurements)
    xo = crossover_db(crossover)
    match = (GRID >= low) & (GRID <= high)
    target = house_curve(GRID)
    target += np.median((measured + xo - target)[match])

    def rms(bands):
        miss = (measured + peaking_db(bands) + xo - target)[match]
        return float(np.sqrt(np.mean(miss ** 2)))

    failures = []
    computed_before, computed_after = rms(before), rms(after)
    print(f"rms before: reported {reported_before:.3f} dB, scipy {computed_before:.4f} dB")
    print(f"rms after:  reported {reported_after:.3f} dB, scipy {computed_after:.4f} dB")
    for name, reported, computed in (("before", reported_before, computed_before),
                                     ("after", reported_after, computed_after)):
        if abs(reported - computed) > TOLERANCE_DB:
            failures.append(f"rms {name}: reported {reported}, computed {computed:.4f}")
    if not computed_after < computed_before:
        failures.append("the fit did not lower the error")

    listed = {}
    for line in lines[1:]:
        band = re.fullmatch(r"band (\d+): (\d+) Hz, (-?[0-9.]+) dB, Q ([0-9.]+)", line)
        if not band:
            failures.append(f"unexpected line {line!r}")
            continue
        listed[int(band[1]) - 1] = (int(band[2]), round(float(band[3]) * 100),
                                    round(float(band[4]) * 10))
    active = 0
    for number, band in enumerate(after):
        gain, q, f = band["gain"], band["qValue"], band["frequency"]
        if band["active"] != (1 if gain else 0):
            failures.append(f"band {number + 1}: active {band['active']} with gain {gain}")
        if gain == 0:
            continue
        active += 1
        if gain % 25 or gain > MAX_BOOST * 100 or gain < -3000:
            failures.append(f"band {number + 1}: gain {gain / 100} dB")
        if not Q_RANGE[0] * 10 <= q <= Q_RANGE[1] * 10:
            failures.append(f"band {number + 1}: Q {q / 10}")
        if not 20 <= f <= 20000:
            failures.append(f"band {number + 1}: {f} Hz")
        if listed.get(number) != (f, gain, q):
            failures.append(f"band {number + 1} is written as {(f, gain, q)}, "
                            f"reported as {listed.get(number)}")
    if active != len(listed) or active > BANDS:
        failures.append(f"{active} bands on, {len(listed)} reported, at most {BANDS} allowed")
    boost = float(np.max(peaking_db(after)))
    print(f"{active} bands on; largest boost of the whole equalizer {boost:.3f} dB")
    if boost > MAX_TOTAL_BOOST + BOOST_TOLERANCE:
        failures.append(f"the equalizer boosts {boost:.3f} dB, more than {MAX_TOTAL_BOOST}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
