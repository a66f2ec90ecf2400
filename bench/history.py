#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""History reports: this week's report from history files of 1 k to 1 M lines (a hundred runs a
day), in-process and as the `tallywick --report` command, beside a plain read of the same bytes,
the first report (which reads every line and makes the index) and a report of every line; the
Report window on ten years beside the main window's start-up, and a report of the whole
calendar.

Run alone with `python3 bench/history.py --build-dir build-bench`, or as a section of bench.py.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import types

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from common import BenchError, log, parse_pairs, run_main  # noqa: E402
from table import Table, ms  # noqa: E402

LINES = (1000, 100_000, 365_000, 1_000_000)
# Ten years at a hundred runs a day.
TEN_YEARS = 365_000


def driver_path(tools, name="bench_history"):
    path = os.path.join(tools.build_dir, "bench", name)
    if not os.access(path, os.X_OK):
        raise BenchError(f"missing {path}: build with bench/run.sh")
    return path


def command_time(tools, arguments):
    """The wall time of one run of the program, process start included, in ms."""
    environment = {**os.environ, "LANG": "C.UTF-8"}
    environment.pop("DISPLAY", None)
    environment.pop("WAYLAND_DISPLAY", None)
    began = time.perf_counter()
    result = subprocess.run([tools.tallywick] + arguments, capture_output=True, env=environment,
                            timeout=60)
    elapsed = (time.perf_counter() - began) * 1000
    if result.returncode != 0:
        raise BenchError(f"tallywick {' '.join(arguments)} failed: "
                         f"{result.stderr.decode().strip()}")
    return elapsed


def measure(tools, root, runs=15, lines=LINES):
    directory = tempfile.mkdtemp(prefix="history-", dir=root)
    try:
        result = subprocess.run([driver_path(tools), directory, str(runs)] +
                                [str(n) for n in lines], capture_output=True, text=True,
                                env={**os.environ, "LANG": "C.UTF-8"}, timeout=1800)
        if result.returncode != 0:
            raise BenchError(f"bench_history failed: {result.stderr.strip()}")
        values = parse_pairs(result.stdout)
        figures = {}
        for n in lines:
            figures[n] = {"bytes": int(values[f"lines_{n}"][0]),
                          "first": float(values[f"first_{n}"][0]) / 1000,
                          "week": float(values[f"week_{n}"][0]) / 1000,
                          "all": float(values[f"all_{n}"][0]) / 1000,
                          "read": float(values[f"read_{n}"][0]) / 1000}
        # The command as a user runs it on ten years, beside --list on the same directory with
        # no board, which takes the same way through the program: the difference is what the
        # report costs on top of starting the program.
        log("history: the --report command on ten years")
        subprocess.run([driver_path(tools), "--keep", directory, "1", str(TEN_YEARS)],
                       check=True, capture_output=True, env={**os.environ, "LANG": "C.UTF-8"})
        data = os.path.join(directory, str(TEN_YEARS))
        report_times, list_times = [], []
        for _ in range(runs):
            report_times.append(command_time(tools, ["--report", "--data-dir", data]))
            list_times.append(command_time(tools, ["--list", "--data-dir", data]))
        figures["command"] = {"report": statistics.median(report_times),
                              "list": statistics.median(list_times)}
        log("history: the Report window on ten years")
        result = subprocess.run([driver_path(tools, "bench_report_window"), data, str(runs)],
                                capture_output=True, text=True, timeout=1800,
                                env={**os.environ, "LANG": "C.UTF-8"})
        if result.returncode != 0:
            raise BenchError(f"bench_report_window failed: {result.stderr.strip()}")
        figures["window"] = {name: [float(v) for v in value]
                             for name, value in parse_pairs(result.stdout).items()}
        return figures
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def report(table, runs, figures):
    table.section(f"History reports: this week by day from a history of N lines (a hundred "
                  f"runs a day up to today), median of {runs} after the first, file in the "
                  f"page cache")
    command = figures.pop("command")
    window = figures.pop("window")
    smallest = min(figures)
    for n, f in sorted(figures.items()):
        per_line = f["week"] / n * 1e6
        table.row(f"report this week, {n:,} lines ({f['bytes'] / 1e6:.1f} MB)", ms(f["week"]),
                  f"plain read {ms(f['read'])}, every line {ms(f['all'])}",
                  f"{f['week'] / figures[smallest]['week']:.1f}x the {smallest:,}-line file",
                  "well under 1 s (< 100 ms) at ten years" if n == TEN_YEARS else "",
                  f["week"] < 100 if n == TEN_YEARS else None)
        table.note(f"{per_line:.0f} ns per line of the file; the first report, which reads "
                   f"every line and makes the index: {ms(f['first'])}")
    table.row(f"tallywick --report, {TEN_YEARS:,} lines (whole command)",
              ms(command["report"]), f"tallywick --list, no board {ms(command['list'])}",
              f"+{ms(command['report'] - command['list'])}", "well under 1 s",
              command["report"] < 1000)

    table.section(f"The Report window on {TEN_YEARS:,} lines (ten years at a hundred runs a "
                  f"day, index made), offscreen, median of {runs}")
    startup = window["startup"][0] / 1000
    opened = window["open"][0] / 1000
    switched = window["switch"][0] / 1000
    table.row("Report window opens (history read, chart and table painted)", ms(opened),
              f"main window start-up {ms(startup)}", f"p90 {ms(window['open'][1] / 1000)}",
              "<= 150 ms", opened <= 150)
    table.row("Report window switches to the next or previous week", ms(switched),
              f"main window start-up {ms(startup)}", f"p90 {ms(window['switch'][1] / 1000)}",
              "<= 50 ms", switched <= 50)
    table.row("Report window memory (RSS added, opened " + str(runs) + " times)",
              f"{window['window_rss_kib'][0] / 1024:.1f} MiB", "", "", "bounded by the period",
              None)
    calendar = window["calendar_us"][0] / 1000
    table.row("--report of the whole calendar (0001 to 9999) by day, text",
              ms(calendar), f"peak memory +{window['calendar_peak_kib'][0] / 1024:.1f} MiB",
              f"{int(window['calendar_rows'][0]):,} lines out", "off the board's thread",
              None)
    table.row("--report --format svg of the whole calendar by day (refused)",
              ms(window["calendar_svg_us"][0] / 1000), "", "", "said at once",
              window["calendar_svg_us"][0] < 10_000)


def section(tools, root, table, runs=15):
    """Measures and adds this module's section to bench.py's table."""
    log("history reports")
    report(table, runs, measure(tools, root, runs))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build-bench")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    tools = types.SimpleNamespace(build_dir=build_dir,
                                  tallywick=os.path.join(build_dir, "app", "tallywick"))
    root = tempfile.mkdtemp(prefix="run-", dir=tools.build_dir)
    try:
        figures = measure(tools, root, args.runs)
        table = Table()
        report(table, args.runs, figures)
        print(table.render())
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_main(main)
