# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""The cost of ticking hidden in the tray, counted in instructions: the program with ten running
timers hidden in the tray (started and hidden by clicks, or from the command line) beside the
ten-empty-timers floor, and the main window over a working day run by bench_tick_cost with the
recovery file on and off, each under callgrind on a display of its own, all over the same
seconds of real time, so the recovery writes fall in the period as they do in use. Instructions of the whole process over the period, divided by the ticks counted in it
(the expiries of one-second timers), so the wake-ups' own cost is in the figure; CPU seconds
would move with the machine."""

import argparse
import glob
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

from common import (BenchError, Display, Tools, log, proc_voluntary_switches, run_main,
                    side_by_side, wait_for)
from program import Config, Launched, set_up
from table import Table

TARGET = 1.15  # instructions per tick hidden, of the ten-empty-timers floor
RECOVERY_TARGET = 1.05  # instructions per tick hidden with the recovery file, of without it
WAKEUP_NOISE = 0.05  # wake-ups per second: three in a minute

# Under callgrind a Qt program starts and answers clicks some fifty times slower.
PATIENCE = 120


def callgrind_argv(out, argv):
    # The program's front end executes the window program in its place: callgrind follows.
    # Names written out in full: a dump of the period alone then reads without the dumps before.
    return ["valgrind", "--tool=callgrind", "--trace-children=yes", "--dump-instr=no",
            "--compress-strings=no", f"--callgrind-out-file={out}", *argv]


def function_name(value, names):
    """The function of a fn= or cfn= line: its name, or "(id) name" the first time an id is
    used and "(id)" after."""
    match = re.match(r"\((\d+)\)(?: (.*))?$", value)
    if not match:
        return value
    if match.group(2):
        names[match.group(1)] = match.group(2)
    return names.get(match.group(1))


def read_dump(path):
    """Total instructions of a callgrind dump, and the calls of each function it names."""
    names, calls, total = {}, {}, None
    callee = None
    with open(path) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                total = int(line.split()[1])
            elif line.startswith("cfn="):
                callee = function_name(line[4:].rstrip("\n"), names)
            elif line.startswith("calls=") and callee:
                calls[callee] = calls.get(callee, 0) + int(line.split()[0][6:])
            elif line.startswith("fn="):
                function_name(line[3:].rstrip("\n"), names)
    if total is None:
        raise BenchError(f"no instruction count in {path}")
    return total, calls


def timer_expiries(calls):
    """Every expiry of a QTimer runs QTimer::timerEvent once: the ticks, and nothing else in a
    hidden window."""
    return sum(n for name, n in calls.items() if name.startswith("QTimer::timerEvent("))


def flushes(calls):
    """The flushes to disk the period holds: the recovery file's, six a minute."""
    return sum(n for name, n in calls.items() if name.split("@")[0] in ("fdatasync", "fsync"))


def blocks_per_flush(directory, rounds=6):
    """How many times one fdatasync of a small write blocks on the file system of directory,
    in voluntary context switches of the thread that calls it, as the recovery file's flush
    does: the disk's write and its cache's flush are waits of their own."""
    path = os.path.join(directory, "flush-probe")
    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o600)
    try:
        os.write(fd, bytes(3 * 4096))
        os.fdatasync(fd)
        switches = 0
        for n in range(rounds):
            os.pwrite(fd, bytes([n + 1]) * 64, 4096 + 64 * (n % 2))
            before = proc_voluntary_switches("thread-self", tasks=False)
            os.fdatasync(fd)
            switches += proc_voluntary_switches("thread-self", tasks=False) - before
        return switches / rounds
    finally:
        os.close(fd)
        os.unlink(path)


def count_side(tools, config, how, seconds, settle, results, key, together, keep=None):
    """One side under callgrind: set up as program.set_up does for `how` (the floor hides
    itself), then instructions and expiries over `seconds`, begun together with the other
    sides. With `keep`, a directory, the period's dump is copied there as callgrind.KEY."""
    display = Display()
    try:
        out = os.path.join(config.dir.path, "callgrind.hidden")
        config.dir.reset()
        try:
            program = Launched(tools, display, callgrind_argv(out, config.argv()),
                               config.dir.path, config.env(), timeout_ms=PATIENCE * 1000)
        except BaseException:
            together.abort()
            raise
        try:
            try:
                set_up(program, config, how, PATIENCE)
                wait_for(lambda: display.map_state(program.window) != "IsViewable", PATIENCE,
                         "the window to hide in the tray")
                time.sleep(settle)
            except BaseException:
                together.abort()
                raise
            try:
                together.wait(timeout=PATIENCE * 3)
            except threading.BrokenBarrierError:
                raise BenchError(f"{how}: another side failed before the period began")
            control = lambda *args: subprocess.run(["callgrind_control", *args, str(program.pid)],
                                                   capture_output=True, text=True, timeout=60)
            control("--zero")
            began = time.monotonic()
            switches0 = proc_voluntary_switches(program.pid)
            time.sleep(seconds)
            switches1 = proc_voluntary_switches(program.pid)
            control("--dump")
            elapsed = time.monotonic() - began
            dumps = sorted(glob.glob(out + ".*"), key=os.path.getmtime)
            if not dumps:
                raise BenchError(f"{how}: callgrind wrote no dump")
            wait_for(lambda: os.path.getsize(dumps[-1]) > 0, 30, "callgrind's dump")
            time.sleep(0.5)
            instructions, calls = read_dump(dumps[-1])
            if keep:
                shutil.copy(dumps[-1], os.path.join(keep, "callgrind." + key.replace(" ", "-")))
            expiries = timer_expiries(calls)
            if expiries == 0:
                raise BenchError(f"{how}: no timer expired during the period")
            results[key] = {"instructions": instructions, "ticks": expiries,
                            "per_tick": instructions / expiries, "seconds": elapsed,
                            "switches_per_second": (switches1 - switches0) / elapsed,
                            "flushes": flushes(calls)}
        finally:
            program.stop()
    finally:
        display.close()


def measure(tools, root, seconds, results, before=None, before_name=None, keep=None):
    """The three sides, and with `before` the program of an earlier build hidden by clicks,
    all over the same period."""
    sides = [("clicks", "clicks", Config("ten", "ten hidden by clicks", tools, root, "ten")),
             ("command line", "command line",
              Config("ten", "ten hidden from the command line", tools, root, "ten")),
             ("floor", "floor", Config("floor+timers", "ten empty timers", tools, root,
                                       "diagnostic", floor_args=["timers", "tray"]))]
    # The driver's data directory is the one it is started in, fresh for each run.
    for recovery in ("with", "without"):
        sides.append((f"day {recovery}", "floor",
                      Config(f"day-{recovery}", f"the day's board, recovery file {recovery}",
                             tools, root, "diagnostic", floor_args=[".", "live", recovery],
                             floor=tools.tick_cost)))
    if before:
        sides.append(("clicks@before", "clicks",
                      Config("ten", "ten hidden by clicks, before", before, root, "ten",
                             before=before_name)))
    together = threading.Barrier(len(sides))
    side_by_side(*[(count_side, tools, config, how, seconds, 5.0, results, key, together, keep)
                   for key, how, config in sides])
    results["blocks per flush"] = blocks_per_flush(root)


def report(table, seconds, results, watched):
    floor = results["floor"]
    table.section(f"5. Hidden in the tray, in instructions: callgrind over the same {seconds} s "
                  "of each side, instructions per timer expiry")
    table.row("ten-empty-timers floor: floor + tray, ten empty 1 s timers, hidden",
              f"{floor['per_tick']:,.0f}",
              f"{floor['ticks']} expiries in {floor['seconds']:.0f} s")
    for how in ("clicks", "command line"):
        side = results[how]
        ratio = side["per_tick"] / floor["per_tick"]
        table.row(f"ten running, started and hidden by {how}", f"{side['per_tick']:,.0f}",
                  f"floor {floor['per_tick']:,.0f}", f"{ratio:.2f}x",
                  f"<= {TARGET:.2f}x floor", ratio <= TARGET)
    for recovery in ("with", "without"):
        side = results[f"day {recovery}"]
        ratio = side["per_tick"] / floor["per_tick"]
        table.row(f"main window over a working day, hidden, recovery file "
                  f"{'on' if recovery == 'with' else 'off'} (bench_tick_cost live)",
                  f"{side['per_tick']:,.0f}", f"floor {floor['per_tick']:,.0f}",
                  f"{ratio:.2f}x", f"<= {TARGET:.2f}x floor", ratio <= TARGET)
    on, off = results["day with"]["per_tick"], results["day without"]["per_tick"]
    table.row("the recovery file's own cost: the day's board with it, of without it",
              f"{on:,.0f}", f"without {off:,.0f}", f"{on / off:.2f}x",
              f"<= {RECOVERY_TARGET:.2f}x", on / off <= RECOVERY_TARGET)
    shown = [how for how in ("floor", "clicks", "command line", "day with", "day without")
             if how in results]
    table.note("wake-ups per second under callgrind: " + ", ".join(
        f"{how} {results[how]['switches_per_second']:.1f}" for how in shown))
    # Each flush the 10 s power-cut bound needs blocks in the kernel a few times (the disk's
    # write, its cache's flush), each a wake-up: what the recovery file adds to the day's
    # board, the same code on the same file system over the same period, is set aside.
    day_with, day_without = results["day with"], results["day without"]
    flush_wakeups = day_with["switches_per_second"] - day_without["switches_per_second"]
    for how in ("clicks", "command line"):
        wakeups = results[how]["switches_per_second"] - flush_wakeups
        table.row(f"wake-ups per second hidden by {how}, the recovery file's flushes aside",
                  f"{wakeups:.2f}", f"floor {floor['switches_per_second']:.2f}", "", "= floor",
                  wakeups <= floor["switches_per_second"] + WAKEUP_NOISE)
    table.note(f"the recovery file's flushes: {flush_wakeups:.2f} wake-ups per second on the "
               f"day's board ({day_with['flushes']} fdatasync in the period; one fdatasync of a "
               f"small write blocked {results['blocks per flush']:.1f} times on this file system "
               "right after it)")
    clicks, command = results["clicks"]["per_tick"], results["command line"]["per_tick"]
    table.note(f"clicks against the command line: {clicks / command:.2f}x; expiries counted: "
               + ", ".join(f"{how} {results[how]['ticks']}" for how in shown))
    wakeups = ", ".join(f"{label} {watched[key]['switches_per_second']:.1f}"
                        for key, label in (("hidden", "clicks"), ("hidden_cli", "command line"),
                                           ("timers", "floor")) if key in watched)
    table.note(f"wake-ups per second, natively over the CPU runs (voluntary context switches "
               f"of all threads): {wakeups}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", default="build-bench")
    parser.add_argument("--hidden-seconds", type=int, default=60)
    parser.add_argument("--keep", metavar="DIR",
                        help="copy each side's callgrind dump of the period there, for "
                             "callgrind_annotate --inclusive=yes")
    args = parser.parse_args()
    tools = Tools(args.build_dir)
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    root = tempfile.mkdtemp(prefix="run-", dir=tools.build_dir)
    results = {}
    try:
        log(f"hidden in the tray: instructions over {args.hidden_seconds} s under callgrind, "
            "side by side")
        measure(tools, root, args.hidden_seconds, results, keep=args.keep)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    table = Table()
    report(table, args.hidden_seconds, results, {})
    print(table.render())


if __name__ == "__main__":
    run_main(main)
