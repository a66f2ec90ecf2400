# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Start-up: exec to the main window first mapped, every configuration on one display."""

import argparse
import collections
import os
import shutil
import statistics
import tempfile
import time

from common import BenchError, Display, Tools, run_main
from program import Config
from table import Table, mb, ms, spread

TARGET = 1.05  # of floor+rows, with ten timers
JUDGED = "floor+rows"  # the floor that holds what the program must have: text, tray, ten rows


def configs(tools, root):
    """The floor, its variants and the program, as start-up and memory measure them."""
    return [Config("floor", "floor", tools, root, "floor"),
            Config("floor+text", "floor+text: floor + one label (loads fonts)",
                   tools, root, "diagnostic", floor_args=["text"]),
            Config("floor+all", "floor+all: floor + label, tray icon, program's Qt libs",
                   tools, root, "diagnostic", floor_args=["text", "tray"],
                   floor=tools.floor_linked),
            Config("floor+rows", "floor+rows: floor+all + the main window's ten rows",
                   tools, root, "diagnostic", floor_args=["text", "tray", "rows"],
                   floor=tools.floor_linked),
            Config("empty", "Tallywick, empty board", tools, root, "empty"),
            Config("ten", "Tallywick, ten timers, ten notes", tools, root, "ten",
                   "Tallywick, ten timers started by clicks")]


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


def resident_by_mapping(pid):
    """Resident kB of each mapped file (by name), the anonymous mappings as "[anon]" and the
    process's own executable as "executable"."""
    resident = collections.Counter()
    executable = os.path.basename(os.readlink(f"/proc/{pid}/exe"))
    name = None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if fields and "-" in fields[0] and not fields[0].endswith(":"):
                name = os.path.basename(fields[5]) if len(fields) > 5 else "[anon]"
                name = "executable" if name == executable else name
            elif fields and fields[0] == "Rss:":
                resident[name] += int(fields[1])
    return resident


def where_memory_goes(tools, configs_by_key, settle, table):
    """The program's resident memory beside floor+rows', mapping by mapping, where they differ
    by a fault-around window (64 kB) or more."""
    display = Display()
    resident = {}
    try:
        for key in (JUDGED, "ten"):
            program = configs_by_key[key].launch(tools, display)
            try:
                time.sleep(max(0.0, program.mapped_at + settle - time.monotonic()))
                resident[key] = resident_by_mapping(program.pid)
            finally:
                program.stop()
    finally:
        display.close()
    base, ours = resident[JUDGED], resident["ten"]
    table.section(f"Where the memory goes: resident kB by mapping, {settle:.0f} s after mapped")
    for name in sorted(set(base) | set(ours), key=lambda n: base[n] - ours[n]):
        if abs(ours[name] - base[name]) >= 64:
            table.row(name, f"{ours[name]} kB", f"{JUDGED} {base[name]} kB",
                      f"{ours[name] - base[name]:+d} kB")
    table.row("all mappings", f"{sum(ours.values())} kB", f"{JUDGED} {sum(base.values())} kB",
              f"{sum(ours.values()) - sum(base.values()):+d} kB")


def main():
    """Start-up alone, and the memory a few seconds after mapped, without the rest of the
    bench: for looking into where start-up goes."""
    import memory

    parser = argparse.ArgumentParser(description=main.__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build-bench")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--memory-rounds", type=int, default=3)
    parser.add_argument("--settle", type=float, default=5.0)
    parser.add_argument("--maps", action="store_true",
                        help="also the resident memory by mapping, beside floor+rows")
    args = parser.parse_args()
    tools = Tools(os.path.abspath(args.build_dir))
    root = tempfile.mkdtemp(prefix="run-", dir=tools.build_dir)
    try:
        all_configs = configs(tools, root)
        display = Display()
        try:
            times = measure(tools, display, all_configs, args.runs)
        finally:
            display.close()
        table = Table()
        report(table, args.runs, times, all_configs)
        samples = memory.measure(tools, all_configs, args.memory_rounds, args.settle)
        table.section(f"Memory: {args.memory_rounds} runs each side by side, median; peak = "
                      f"VmHWM, steady = VmRSS {args.settle:.0f} s after mapped")
        median_of = lambda key, field: statistics.median(s[field] for s in samples[key])
        for config in all_configs:
            table.row(f"{config.memory_label}: peak / steady",
                      f"{mb(median_of(config.key, 'VmHWM'))} / "
                      f"{mb(median_of(config.key, 'VmRSS'))}",
                      f"{JUDGED} {mb(median_of(JUDGED, 'VmRSS'))}",
                      f"{median_of(config.key, 'VmRSS') / median_of(JUDGED, 'VmRSS'):.2f}x")
            table.note(f"anonymous {mb(median_of(config.key, 'RssAnon'))}, mapped files "
                       f"{mb(median_of(config.key, 'RssFile'))}")
        if args.maps:
            where_memory_goes(tools, {c.key: c for c in all_configs}, args.settle, table)
        print(table.render())
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_main(main)
