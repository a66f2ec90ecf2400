# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Memory: peak and steady resident size after start-up, and its growth while ticking."""

import concurrent.futures
import statistics
import time

from common import Display, proc_status
from program import start_ten_timers
from startup import JUDGED
from table import mb

TARGET = 1.05  # steady memory with ten timers, of floor+rows


def measure(tools, configs, rounds, settle):
    """VmHWM and VmRSS `settle` seconds after the window was mapped; each configuration on its
    own display, all of a round side by side. "ten" has its ten timers started by clicks."""
    samples = {c.key: [] for c in configs}
    displays = [Display() for _ in configs]
    try:
        for _ in range(rounds):
            def one(pair):
                config, display = pair
                program = config.launch(tools, display)
                try:
                    if config.kind == "ten":
                        start_ten_timers(program, config.dir)
                    time.sleep(max(0.0, program.mapped_at + settle - time.monotonic()))
                    return config.key, proc_status(program.pid)
                finally:
                    program.stop()

            with concurrent.futures.ThreadPoolExecutor(len(configs)) as pool:
                for key, status in pool.map(one, zip(configs, displays)):
                    samples[key].append(status)
    finally:
        for display in displays:
            display.close()
    return samples


def slope_per_second(samples):
    """Least-squares slope of (seconds, kB) samples."""
    n = len(samples)
    mean_t = sum(t for t, _ in samples) / n
    mean_v = sum(v for _, v in samples) / n
    var = sum((t - mean_t) ** 2 for t, _ in samples)
    return sum((t - mean_t) * (v - mean_v) for t, v in samples) / var if var else 0.0


def growth_10min_kb(rss):
    return slope_per_second(rss) * 600


def report(table, args, memory, watched, configs):
    """The floor's variants beside the bare floor; the program (and any peer) beside
    floor+rows, and beside the others. Growth comes from the long runs of the cost of
    ticking."""
    table.section(f"2. Memory: {args.memory_rounds} runs each side by side, median; peak = VmHWM,"
                  f" steady = VmRSS {args.settle:.0f} s after mapped")
    median_of = lambda key, field: statistics.median(s[field] for s in memory[key])
    floor_hwm, floor_rss = median_of("floor", "VmHWM"), median_of("floor", "VmRSS")
    base_hwm, base_rss = median_of(JUDGED, "VmHWM"), median_of(JUDGED, "VmRSS")
    table.row("floor: peak / steady", f"{mb(floor_hwm)} / {mb(floor_rss)}")
    table.note(f"anonymous {mb(median_of('floor', 'RssAnon'))}, mapped files "
               f"{mb(median_of('floor', 'RssFile'))}, shared {mb(median_of('floor', 'RssShmem'))}")
    for config in configs:
        if config.kind == "floor" or config.before:
            continue
        hwm, rss = median_of(config.key, "VmHWM"), median_of(config.key, "VmRSS")
        label = config.memory_label
        if config.kind == "diagnostic":
            table.row(f"{label}: peak / steady", f"{mb(hwm)} / {mb(rss)}",
                      f"floor {mb(floor_hwm)} / {mb(floor_rss)}",
                      f"{hwm / floor_hwm:.2f}x / {rss / floor_rss:.2f}x")
            continue
        judged = config.key == "ten"
        table.row(f"{label}: peak", mb(hwm), f"{JUDGED} {mb(base_hwm)}",
                  f"{hwm / base_hwm:.2f}x")
        table.row(f"{label}: steady", mb(rss), f"{JUDGED} {mb(base_rss)}",
                  f"{rss / base_rss:.2f}x", f"<= {TARGET:.2f}x {JUDGED}" if judged else "",
                  rss / base_rss <= TARGET if judged else None)
        others = [c.key for c in configs if c.kind in ("floor", "diagnostic")
                  and c.key != JUDGED]
        table.note(f"anonymous {mb(median_of(config.key, 'RssAnon'))}, mapped files "
                   f"{mb(median_of(config.key, 'RssFile'))}; steady against the other floors: "
                   + ", ".join(f"{rss / median_of(key, 'VmRSS'):.2f}x {key}" for key in others))
    floor_growth = watched["floor"]["growth_10min_kb"]
    for key, label in (("shown", "ten running, window shown"),
                       ("hidden", "ten running, hidden in the tray")):
        w = watched[key]
        growth = w["growth_10min_kb"]
        table.row(f"RSS growth, {label}, to 10 min",
                  f"{growth:+.0f} kB ({w['rss_first']}->{w['rss_last']} kB "
                  f"in {w['elapsed']:.0f} s)",
                  f"floor {floor_growth:+.0f} kB", "", f"no growth (< {args.growth_tolerance} kB)",
                  growth < args.growth_tolerance)
