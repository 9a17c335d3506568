#!/usr/bin/python3
"""Times the equalizer curve of a fully populated output two ways in one run:
the program's initFilters() (through bench/equalizer_response_bench) and the
same 38-filter, 1024-point response computed with numpy and scipy (Debian
python3-scipy), and prints how many times faster the program is.

Usage: /usr/bin/python3 bench/compare_with_scipy.py build/release/bench/equalizer_response_bench
"""
import json
import statistics
import subprocess
import sys
import timeit

import numpy as np
from scipy import signal

FS = 176400.0
W = np.logspace(np.log10(2 * np.pi * 20 / FS), np.log10(2 * np.pi * 20000 / FS), 1024)
FREQUENCIES = [20, 25, 31, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 565, 630, 715,
               800, 1000, 1250, 1425, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 6800, 7300, 8000,
               10000, 12500, 16000, 20000]


def curve():
    """The output the C++ benchmark populates: every band on, crossovers at
    60 Hz and 12 kHz with 24 dB/oct."""
    total = np.zeros(len(W))
    for band, f in enumerate(FREQUENCIES):
        gain = (band % 7 - 3) * 2.5 + 1e-6
        q = (5 + band * 3) / 10 + 1e-6
        a_gain = 10 ** (gain / 40)
        w0 = 2 * np.pi * f / FS
        alpha = np.sin(w0) / (2 * q)
        b = [1 + alpha * a_gain, -2 * np.cos(w0), 1 - alpha * a_gain]
        a = [1 + alpha / a_gain, -2 * np.cos(w0), 1 - alpha / a_gain]
        _, h = signal.freqz(b, a, worN=W)
        total += 20 * np.log10(np.abs(h))
    for kind, f in (("highpass", 60), ("lowpass", 12000)):
        z, p, k = signal.butter(4, f, btype=kind, fs=FS, output="zpk")
        _, h = signal.freqz_zpk(z, p, k, worN=W)
        total += 20 * np.log10(np.abs(h))
    return total


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    output = subprocess.run([sys.argv[1], "--benchmark_filter=initFilters",
                             "--benchmark_format=json"], check=True, capture_output=True, text=True)
    runs = [b for b in json.loads(output.stdout)["benchmarks"]
            if b.get("aggregate_name") == "median"]
    ours_us = runs[0]["real_time"]  # the benchmark reports microseconds

    timer = timeit.Timer(curve)
    loops, _ = timer.autorange()
    scipy_us = statistics.median(t / loops for t in timer.repeat(repeat=9, number=loops)) * 1e6

    print(f"initFilters (C++):        {ours_us:10.1f} us  (median)")
    print(f"numpy/scipy, same curve:  {scipy_us:10.1f} us  (median)")
    print(f"ratio:                    {scipy_us / ours_us:10.1f} x faster")


if __name__ == "__main__":
    main()
