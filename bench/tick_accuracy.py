# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Tick accuracy: ticks lost, and how late each tick comes, with ten slots running on the
program's working day (an in-process driver with no window: the board keeps its own time)."""

import os
import subprocess

from common import SLOTS, BenchError, parse_pairs
from program import ProgramDir


def measure(tools, root, seconds, results, key):
    """The in-process driver: ten slots of a working day, no display needed."""
    directory = ProgramDir(root, "ten")
    # Offscreen: the driver of an earlier build (bench.py --against) still shows a window.
    result = subprocess.run([tools.tick_accuracy, directory.path, str(seconds)],
                            env={**directory.env(), "QT_QPA_PLATFORM": "offscreen"},
                            capture_output=True,
                            text=True, timeout=seconds + 120)
    if result.returncode != 0:
        raise BenchError(f"bench_tick_accuracy failed: {result.stderr.strip()}")
    values = parse_pairs(result.stdout)
    results[key] = {
        "seconds": int(values["seconds"][0]),
        "counted": [int(v) for v in values["counted"]],
        "lost": int(values["lost"][0]),
        "late_median": float(values["late_ms_median"][0]),
        "late_p99": float(values["late_ms_p99"][0]),
        "late_max": float(values["late_ms_max"][0]),
    }


def report(table, ticks):
    table.section("3. Tick accuracy: ten running slots of the working day (in-process driver "
                  "with no window)")
    for key, label, target, limit in (("idle", "idle", "0", 0.0),
                                      ("loaded", f"every core busy ({os.cpu_count()} busy threads)",
                                       "<= 1", 1.0)):
        t = ticks[key]
        slot_hours = SLOTS * t["seconds"] / 3600
        per_hour = t["lost"] / slot_hours
        table.row(f"ticks lost per hour per slot, {label}",
                  f"{per_hour:.2f} ({t['lost']} of {SLOTS * t['seconds']} in {t['seconds']} s)",
                  f"resolution {1 / slot_hours:.1f}/h", "", target, per_hour <= limit)
        table.note(f"lateness behind the one-second grid: median {t['late_median']:.2f} ms, "
                   f"p99 {t['late_p99']:.2f} ms, max {t['late_max']:.2f} ms (lost only past "
                   "1000 ms)")
