# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Start-up: exec to the main window first mapped, every configuration on one display."""

import statistics
import time

from table import ms, spread

TARGET = 1.05  # of floor+rows, with ten timers
JUDGED = "floor+rows"  # the floor that holds what the program must have: text, tray, ten rows


def measure(tools, display, configs, runs):
    """Median exec-to-mapped time, the configurations interleaved, one discarded warm-up."""
    times = {c.key: [] for c in configs}
    for round_ in range(runs + 1):
        order = configs[round_ % len(configs):] + configs[:round_ % len(configs)]
        for config in order:
            program = config.launch(tools, display)
            program.stop()
            if round_ > 0:
                times[config.key].append(program.startup_ms)
            time.sleep(0.1)
    return times


def report(table, runs, times, configs):
    """The floor's variants beside the bare floor, to show where the time goes; the program
    (and any peer) beside floor+rows, which has the same fonts, tray icon, Qt libraries and
    rows of widgets, and beside the others."""
    median = {key: statistics.median(values) for key, values in times.items()}
    floor, base = median["floor"], median[JUDGED]
    table.section(f"1. Start-up: exec to main window first mapped, median of {runs} "
                  "interleaved runs (p10-p90 ms)")
    table.row("floor: bare Qt Widgets window 668x444",
              f"{ms(floor)} ({spread(times['floor'])})")
    for config in configs:
        if config.kind == "floor" or config.before:
            continue
        value = median[config.key]
        measured = f"{ms(value)} ({spread(times[config.key])})"
        if config.kind == "diagnostic":
            table.row(config.label, measured, f"floor {ms(floor)}", f"{value / floor:.2f}x")
            continue
        judged = config.key == "ten"
        table.row(config.label, measured, f"{JUDGED} {ms(base)}", f"{value / base:.2f}x",
                  f"<= {TARGET:.2f}x {JUDGED}" if judged else "",
                  value / base <= TARGET if judged else None)
        others = [c.key for c in configs if c.kind in ("floor", "diagnostic")
                  and c.key != JUDGED]
        table.note("against the other floors: " +
                   ", ".join(f"{value / median[key]:.2f}x {key}" for key in others))
