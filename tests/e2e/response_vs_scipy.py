#!/usr/bin/python3
"""The complex sum that norvane-cli prints for two outputs agrees with numpy/scipy's own
computation of the same outputs within 0.01 dB and 0.1 degree: each output's RBJ peaking
sections and Butterworth crossover (scipy.signal.butter, zpk) at the program's 176.4 kHz, its
volume, times its speaker's measurement (level as measured, phase from the file's third
column, interpolated over log frequency after unwrapping), summed.

The speakers are a woofer and a tweeter: the tweeter 0.4 ms later and inverted, written into
its measured phase, so the sum's cancellation around the crossover is part of what is checked.

Usage: response_vs_scipy.py NORVANE_CLI
"""
import pathlib
import subprocess
import sys
import tempfile

import numpy as np
from scipy import signal

FS = 176400.0
W = np.logspace(np.log10(2 * np.pi * 20 / FS), np.log10(2 * np.pi * 20000 / FS), 1024)
GRID = W * FS / (2 * np.pi)

# Per output: peaking filters (Hz, dB, Q), crossover as the parametric-EQ file gives it
# (12 dB/oct high- and low-pass), preamp (the output's volume).
OUTPUTS = {
    0: {"peaks": [(80, -4.5, 2.0), (400, 2.25, 1.2)], "hp": None, "lp": 2500, "preamp": -1.5},
    6: {"peaks": [(3500, -3.0, 3.0), (9000, 1.5, 0.8)], "hp": 2500, "lp": None, "preamp": -4.0},
}


def peq_text(output):
    lines = [f"Preamp: {output['preamp']} dB"]
    for number, (f, gain, q) in enumerate(output["peaks"], 1):
        lines.append(f"Filter {number}: ON PK Fc {f} Hz Gain {gain} dB Q {q}")
    if output["hp"]:
        lines.append(f"Filter 9: ON HP Fc {output['hp']} Hz")
    if output["lp"]:
        lines.append(f"Filter 10: ON LP Fc {output['lp']} Hz")
    return "\n".join(lines) + "\n"


def electrical(output):
    h = np.full(len(W), 10 ** (output["preamp"] / 20), dtype=complex)
    for f, gain, q in output["peaks"]:
        a_gain = 10 ** (gain / 40)
        w0 = 2 * np.pi * f / FS
        alpha = np.sin(w0) / (2 * q)
        b = [1 + alpha * a_gain, -2 * np.cos(w0), 1 - alpha * a_gain]
        a = [1 + alpha / a_gain, -2 * np.cos(w0), 1 - alpha / a_gain]
        h *= signal.freqz(b, a, worN=W)[1]
    for kind, f in (("highpass", output["hp"]), ("lowpass", output["lp"])):
        if f:
            z, p, k = signal.butter(2, f, btype=kind, fs=FS, output="zpk")
            h *= signal.freqz_zpk(z, p, k, worN=W)[1]
    return h


# The speakers as measured: rows 10 Hz - 24 kHz, 1 % apart; level in dB, phase in degrees
# wrapped to +-180 as measurement programs write it.
ROWS = 10 * 1.01 ** np.arange(int(np.log(2400) / np.log(1.01)) + 1)
SPEAKERS = {
    0: (85 + 3 / (1 + (ROWS / 50) ** 2), -360 * ROWS * 0.1e-3 + 0.0),
    6: (88 - 2 * np.exp(-np.log(ROWS / 8000) ** 2), -360 * ROWS * 0.5e-3 + 180.0),
}


def measured(channel):
    level, phase = SPEAKERS[channel]
    wrapped = (phase + 180) % 360 - 180
    unwrapped = np.unwrap(np.radians(wrapped))
    x = np.log(GRID)
    return 10 ** (np.interp(x, np.log(ROWS), level) / 20) * np.exp(
        1j * np.interp(x, np.log(ROWS), unwrapped)), wrapped


def main():
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        preset = pathlib.Path(folder, "amp.tuner")
        subprocess.run([cli, "preset", "new", str(preset)], check=True)
        arguments = []
        expected = np.zeros(len(W), dtype=complex)
        for channel, output in OUTPUTS.items():
            peq = pathlib.Path(folder, f"eq{channel}.txt")
            peq.write_text(peq_text(output))
            subprocess.run([cli, "preset", "peq-import", str(preset), "--mode", "1", "--output",
                            str(channel), str(peq)], check=True, capture_output=True)
            speaker, wrapped = measured(channel)
            path = pathlib.Path(folder, f"speaker{channel}.txt")
            level = SPEAKERS[channel][0]
            path.write_text("* Freq(Hz)\tSPL(dB)\tPhase(degrees)\n" + "".join(
                f"{f:.6f}\t{l:.6f}\t{p:.6f}\n" for f, l, p in zip(ROWS, level, wrapped)))
            arguments += ["--measurement", f"{channel}={path}"]
            expected += electrical(output) * speaker
        run = subprocess.run([cli, "preset", "response", str(preset), "--mode", "1", "--outputs",
                              ",".join(str(c) for c in OUTPUTS)] + arguments,
                             capture_output=True, text=True)
        if run.returncode != 0 or run.stderr:
            print("preset response:", run.returncode, run.stderr)
            return 1
        rows = np.array([[float(v) for v in line.split(",")] for line in run.stdout.split()])
    gain = 20 * np.log10(np.abs(expected))
    phase = np.degrees(np.angle(expected))
    gain_error = np.max(np.abs(rows[:, 1] - gain))
    phase_error = np.max(np.abs((rows[:, 2] - phase + 180) % 360 - 180))
    frequency_error = np.max(np.abs(rows[:, 0] / GRID - 1))
    print(f"largest difference: {gain_error:.5f} dB, {phase_error:.5f} degrees "
          f"(sum from {gain.min():.1f} to {gain.max():.1f} dB)")
    return 0 if gain_error <= 0.01 and phase_error <= 0.1 and frequency_error < 1e-9 else 1


if __name__ == "__main__":
    sys.exit(main())
