#!/usr/bin/python3
"""Compares the program's automatic EQ fit with a reference fit computed with scipy.optimize,
on the synthetic car-like responses of bench/auto_eq_bench (cabin gain, room modes, a narrow
reflection dip, a tweeter peak, the drivers' roll-offs, the output's crossover), toward the
default house curve with the default limits.

Usage (release build; takes a few minutes):
    cmake --build build/release --target auto_eq_bench
    /usr/bin/python3 bench/compare_fit_with_scipy.py build/release/bench/auto_eq_bench

The problems are built here from the same formula as in auto_eq_bench.cpp, and checked
against the ones the program fitted (`auto_eq_bench --problems`): the grid, the measured
response, the target aligned to measurement plus crossover (the median of their difference
over the match range; crossover from scipy.signal.butter), and the program's reported RMS recomputed from its quantised bands.

The reference fit: scipy.optimize.least_squares (trf, bounds) over continuous frequency, gain
and Q of as many peaking filters (RBJ design at 176.4 kHz) as the program may use, with the
same limits: frequencies within the match range, gains from the cut limit to the per-band
boost limit, Q within its range, and the boost of the whole equalizer above what the program
allows at each point (the whole-EQ ceiling, none outside the first and last crossing of
measurement and target or in a narrow dip; plus the same 0.05 dB tolerance) as a stiff
penalty; objective the RMS of predicted minus target over the match range. Several starts:
greedy placements on the residual's peaks (three Q widths) and filters spread evenly; the
best is the reference.

Prints per problem: the program's RMS (its own report, quantised bands), scipy's RMS, the
quality ratio (program / scipy), the time per fit of each (the program's from the
benchmark's median; scipy's for all its starts), the time ratio (scipy / the program) for
the whole reference fit and for one of its starts, and whether the program is within 10 %
or 0.1 dB, the larger, of scipy. Exit 1 when one is not.
"""
import json
import subprocess
import sys
import time

import numpy as np
from scipy import optimize, signal

FS = 176400.0
W = np.logspace(np.log10(2 * np.pi * 20 / FS), np.log10(2 * np.pi * 20000 / FS), 1024)
GRID = W * FS / (2 * np.pi)
SLOPES = [0, -6, -12, -18, -24]
BOOST_TOLERANCE = 0.05  # a rise up to this counts as no boost, as in the program
CEILING_WEIGHT = 100.0  # per dB above the ceiling, against a dB of miss of the target

# name: cabin dB, cabin Hz, bumps (centre Hz, dB, octaves), low end Hz, top Hz, crossover
# (high Hz, high slope, low Hz, low slope): as in auto_eq_bench.cpp.
PROBLEMS = {
    "sedan": (9, 55, [(68, 7, 0.12), (142, 5, 0.08), (310, -5, 0.25), (1150, -12, 0.04),
                      (3300, 6, 0.35)], 25, 16000, (20, 0, 20000, 0)),
    "hatchback": (12, 45, [(85, 8, 0.1), (190, -6, 0.15), (240, 4, 0.1), (520, 3, 0.2),
                           (2100, -10, 0.05), (4500, 7, 0.25)], 35, 14000, (40, -12, 20000, 0)),
    "suv": (6, 70, [(58, 6, 0.1), (96, -4, 0.12), (160, 5, 0.1), (800, -9, 0.06),
                    (2800, 5, 0.4), (7000, -4, 0.3)], 30, 18000, (30, -24, 15000, -12)),
}


def measured_of(problem):
    cabin_db, cabin_hz, bumps, low_end, top, _ = problem
    level = cabin_db / (1 + (GRID / cabin_hz) ** 2)
    for centre, db, octaves in bumps:
        level += db * np.exp(-0.5 * (np.log2(GRID / centre) / octaves) ** 2)
    level -= 10 * np.log10(1 + (low_end / GRID) ** 8)
    level -= 10 * np.log10(1 + (GRID / top) ** 6)
    return level


def crossover_db(high_hz, high_slope, low_hz, low_slope):
    total = np.zeros(len(W))
    for slope, f, kind in ((high_slope, high_hz, "highpass"), (low_slope, low_hz, "lowpass")):
        order = SLOPES.index(slope) if slope in SLOPES else 0
        if order > 0:
            z, p, k = signal.butter(order, f, btype=kind, fs=FS, output="zpk")
            _, h = signal.freqz_zpk(z, p, k, worN=W)
            total += 20 * np.log10(np.abs(h))
    return total


def house_curve(f, shelf=6, corner=100, tilt=-1, tilt_corner=1000):
    return shelf / (1 + (f / corner) ** 2) + np.where(f > tilt_corner,
                                                      tilt * np.log2(f / tilt_corner), 0)


SIN2_HALF = np.sin(W / 2) ** 2


def peaking_db(f, gain, q):
    """dB of RBJ peaking filters (arrays of frequency, gain, Q) at every grid point, one row
    per filter, from the magnitude in terms of sin^2(w/2), which keeps its precision at low
    frequencies."""
    f, gain, q = (np.atleast_1d(np.asarray(v, dtype=float))[:, None] for v in (f, gain, q))
    a_gain = 10 ** (gain / 40)
    w0 = 2 * np.pi * f / FS
    alpha = np.sin(w0) / (2 * q)
    s0 = 4 * np.sin(w0 / 2) ** 2  # b0 + b1 + b2 = a0 + a1 + a2
    b1 = -2 * np.cos(w0)

    def squared(c0, c2):
        return (s0 ** 2 - 4 * (c0 * b1 + 4 * c0 * c2 + b1 * c2) * SIN2_HALF
                + 16 * c0 * c2 * SIN2_HALF ** 2)

    numerator = squared(1 + alpha * a_gain, 1 - alpha * a_gain)
    denominator = squared(1 + alpha / a_gain, 1 - alpha / a_gain)
    return 10 * np.log10(numerator / denominator)


class Reference:
    """The continuous fit of `count` filters with the program's limits."""

    def __init__(self, base, match, allowed, limits, count):
        self.base = base  # measured + crossover - aligned target
        self.match = match
        self.ceiling = allowed + BOOST_TOLERANCE
        self.limits = limits
        self.count = count
        self.low = np.tile([np.log(limits["lowHz"]), limits["maxCutDb"], np.log(limits["minQ"])],
                           count)
        self.high = np.tile([np.log(limits["highHz"]), limits["maxBoostDb"],
                             np.log(limits["maxQ"])], count)
        self.match_scale = 1 / np.sqrt(match.sum())
        self.ceiling_scale = CEILING_WEIGHT / np.sqrt(len(GRID))

    def curves(self, x):
        x = x.reshape(-1, 3)
        return peaking_db(np.exp(x[:, 0]), x[:, 1], np.exp(x[:, 2]))

    def residuals(self, x):
        eq = self.curves(x).sum(axis=0)
        return np.concatenate([(self.base + eq)[self.match] * self.match_scale,
                               np.maximum(eq - self.ceiling, 0) * self.ceiling_scale])

    def jacobian(self, x):
        # Each parameter moves only its own filter's curve: one perturbed filter per column.
        curves = self.curves(x)
        eq = curves.sum(axis=0)
        steps = np.tile([1e-6, 1e-5, 1e-6], self.count)
        moved = np.repeat(x.reshape(-1, 3), 3, axis=0)
        columns = np.arange(len(x))
        moved[columns, columns % 3] += steps
        derivative = (self.curves(moved.ravel()) - np.repeat(curves, 3, axis=0)) / steps[:, None]
        above = (eq > self.ceiling) * self.ceiling_scale
        return np.vstack([derivative[:, self.match].T * self.match_scale,
                          derivative.T * above[:, None]])

    def rms(self, x):
        return float(np.sqrt(np.mean((self.base + self.curves(x).sum(axis=0))[self.match] ** 2)))

    def excess(self, x):
        return float(np.max(self.curves(x).sum(axis=0) - self.ceiling))

    def inside(self, filters):
        x = np.asarray(filters, dtype=float).ravel()
        margin = 1e-6 * (self.high - self.low) + 1e-9
        return np.clip(x, self.low + margin, self.high - margin)

    def greedy(self, q_scale):
        """Filters placed one by one on the largest remaining miss, as wide as it is."""
        limits = self.limits
        eq = np.zeros(len(GRID))
        filters = []
        for _ in range(self.count):
            need = np.where(self.match, -(self.base + eq), 0.0)
            # Boosts only where allowed, and only up to what is left of the ceiling.
            need = np.where(need > 0, np.clip(np.minimum(need, self.ceiling - eq), 0, None), need)
            i = int(np.argmax(np.abs(need)))
            if abs(need[i]) < 0.05:
                break
            same = (np.sign(need) == np.sign(need[i])) & (np.abs(need) >= abs(need[i]) / 2)
            left = right = i
            while left > 0 and same[left - 1]:
                left -= 1
            while right < len(GRID) - 1 and same[right + 1]:
                right += 1
            octaves = max(np.log2(GRID[right] / GRID[left]), 0.02)
            q = np.sqrt(2 ** octaves) / (2 ** octaves - 1) * q_scale
            filters.append([np.log(np.clip(GRID[i], limits["lowHz"], limits["highHz"])),
                            np.clip(need[i], limits["maxCutDb"], limits["maxBoostDb"]),
                            np.log(np.clip(q, limits["minQ"], limits["maxQ"]))])
            eq += self.curves(np.asarray(filters[-1]))[0]
        return self.inside(filters + self.spread(self.count - len(filters)))

    def spread(self, count):
        """Filters spread evenly over the match range, flat."""
        frequencies = np.geomspace(self.limits["lowHz"], self.limits["highHz"], count + 2)[1:-1]
        return [[np.log(f), 0.0, np.log(2.0)] for f in frequencies]

    def fit(self):
        """The best of the starts, and how many there were."""
        best = None
        starts = [self.greedy(1.0), self.greedy(0.5), self.greedy(2.0),
                  self.inside(self.spread(self.count))]
        for start in starts:
            solved = optimize.least_squares(self.residuals, start, jac=self.jacobian,
                                            bounds=(self.low, self.high), method="trf",
                                            x_scale="jac", max_nfev=400)
            if best is None or solved.cost < best.cost:
                best = solved
        return best.x, len(starts)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bench = sys.argv[1]
    fitted = {p["name"]: p for p in json.loads(subprocess.run(
        [bench, "--problems"], check=True, capture_output=True, text=True).stdout)}
    timed = json.loads(subprocess.run([bench, "--benchmark_format=json"], check=True,
                                      capture_output=True, text=True).stdout)
    medians = {b["run_name"].split("/")[1]: b for b in timed["benchmarks"]
               if b.get("aggregate_name") == "median"}

    print(f"{'problem':<10} {'C++ rms':>8} {'scipy rms':>9} {'quality':>8} {'C++ ms':>8} "
          f"{'scipy ms':>9} {'time ratio':>10} {'per start':>10}  within")
    all_within = True
    notes = []
    for name, problem in PROBLEMS.items():
        program = fitted[name]
        limits = program["limits"]
        measured = measured_of(problem)
        xo = crossover_db(*problem[5])
        match = (GRID >= limits["lowHz"]) & (GRID <= limits["highHz"])
        target = house_curve(GRID)
        target += np.median((measured + xo - target)[match])
        # The same problem as the program's, and its report true to its bands.
        checks = {
            "grid": np.max(np.abs(np.asarray(program["frequencies"]) / GRID - 1)),
            "measured": np.max(np.abs(np.asarray(program["measured"]) - measured)),
            "target": np.max(np.abs(np.asarray(program["target"]) - target)),
        }
        bands = program["bands"]
        eq = peaking_db([b["frequency"] for b in bands], [b["gain"] / 100 for b in bands],
                        [b["qValue"] / 10 for b in bands]).sum(axis=0)
        recomputed = float(np.sqrt(np.mean((measured + xo + eq - target)[match] ** 2)))
        checks["rms"] = abs(recomputed - program["rmsAfter"])
        for what, difference in checks.items():
            if difference > (1e-9 if what == "grid" else 1e-3 if what == "rms" else 1e-4):
                sys.exit(f"{name}: the {what} differs from the program's by {difference:g}")

        reference = Reference(measured + xo - target, match, np.asarray(program["boostAllowed"]),
                              limits, limits["bands"])
        started = time.perf_counter()
        solution, starts = reference.fit()
        scipy_ms = (time.perf_counter() - started) * 1000
        scipy_rms = reference.rms(solution)

        median = medians[name]
        ours_rms = median["rms_after"]
        ours_ms = median["real_time"]  # the benchmark reports milliseconds
        within = ours_rms <= scipy_rms + max(0.1 * scipy_rms, 0.1)
        all_within = all_within and within
        print(f"{name:<10} {ours_rms:8.3f} {scipy_rms:9.3f} {ours_rms / scipy_rms:7.2f}x "
              f"{ours_ms:8.1f} {scipy_ms:9.0f} {scipy_ms / ours_ms:9.0f}x "
              f"{scipy_ms / starts / ours_ms:9.0f}x  {'yes' if within else 'NO'}", flush=True)
        notes.append(f"{name}: rms before {program['rmsBefore']:.3f} dB; scipy's equalizer above "
                     f"the allowed boost by at most {max(reference.excess(solution), 0):.3f} dB")
    print("\n".join(notes))
    return 0 if all_within else 1


if __name__ == "__main__":
    sys.exit(main())
