# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""The cost of ticking: CPU time of the program with ten running timers, window shown and hidden
in the tray, beside the floor with ten empty timers; and instructions per tick under callgrind.
The same runs sample the resident size for its growth."""

import os
import subprocess
import threading
import time

import memory
from common import (CLK_TCK, BenchError, Display, proc_cpu_seconds, proc_sched_seconds,
                    proc_status, proc_voluntary_switches)
from program import ProgramDir, check_still_ticking, set_up

SHOWN_TARGET = 1.5  # instructions per tick shown, of the one-box floor


def watch_running(tools, config, how, seconds, settle, results, key, together):
    """Our program with ten running timers (set up as program.set_up does for `how`), or a
    floor: CPU time, wake-ups and resident size over `seconds`, after `settle` seconds. Every
    run that shares the barrier `together` starts its period at the same moment, so a ratio
    of two of them is taken over the same load of the machine."""
    hide = how in ("clicks", "command line")
    display = Display()
    try:
        try:
            program = config.launch(tools, display)
        except BaseException:
            together.abort()  # the others would wait for this one
            raise
        try:
            try:
                set_up(program, config, how)
                time.sleep(settle)
            except BaseException:
                together.abort()
                raise
            try:
                together.wait(timeout=300)
            except threading.BrokenBarrierError:
                raise BenchError(f"{config.label}: another run failed before the period began")
            cpu0, sched0, t0 = proc_cpu_seconds(program.pid), proc_sched_seconds(program.pid), \
                time.monotonic()
            switches0 = proc_voluntary_switches(program.pid)
            rss = []
            while time.monotonic() < t0 + seconds:
                rss.append((time.monotonic() - t0, proc_status(program.pid)["VmRSS"]))
                time.sleep(min(1.0, max(0.0, t0 + seconds - time.monotonic())))
            cpu1, sched1, t1 = proc_cpu_seconds(program.pid), proc_sched_seconds(program.pid), \
                time.monotonic()
            switches1 = proc_voluntary_switches(program.pid)
            rss.append((t1 - t0, proc_status(program.pid)["VmRSS"]))
            if not program.alive():
                raise BenchError(f"{config.label} ended during the run")
            if hide and display.map_state(program.window) == "IsViewable":
                raise BenchError("the window came back from the tray during the run")
            if config.kind == "ten":
                check_still_ticking(program, config.dir, int(seconds))
            elapsed = t1 - t0
            results[key] = {
                "elapsed": elapsed,
                "cpu_per_hour": (cpu1 - cpu0) * 3600 / elapsed,
                "sched_per_hour": (sched1 - sched0) * 3600 / elapsed,
                "switches_per_second": (switches1 - switches0) / elapsed,
                "rss": rss,
                "growth_10min_kb": memory.growth_10min_kb(rss),
                "rss_first": rss[0][1],
                "rss_last": rss[-1][1],
            }
        finally:
            program.stop()
    finally:
        display.close()


def callgrind_instructions(argv, function, out, env):
    """Instructions callgrind counted inside `function`."""
    result = subprocess.run(["valgrind", "--tool=callgrind", f"--toggle-collect={function}",
                             f"--callgrind-out-file={out}", *argv],
                            env=env, capture_output=True, text=True, timeout=900)
    if result.returncode != 0:
        raise BenchError(f"callgrind of {os.path.basename(argv[0])} failed: "
                         f"{result.stderr.strip()[-400:]}")
    with open(out) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise BenchError(f"no instruction count in {out}")


def count_instructions(tools, root, results, ticks, floor=True):
    """Instructions per tick under callgrind, offscreen; deterministic, so load does not
    matter. With `floor`, also the floor for the shown window: floor+rows whose one seconds
    box gets a setText per tick."""
    directory = ProgramDir(root, "ten")
    env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
    env.update(directory.env())
    env.update({"QT_QPA_PLATFORM": "offscreen", "LANG": "C.UTF-8"})
    runs = [("board", "bench_ticks_board", ticks * 10),
            ("shown", "bench_ticks_window", ticks),
            ("hidden", "bench_ticks_window", ticks)]
    for mode, function, count in runs:
        # A run leaves a recovery file; the next would open at its question, with nobody
        # there to answer.
        directory.reset()
        out = os.path.join(directory.path, f"callgrind.{mode}")
        argv = [tools.tick_cost, directory.path, mode, str(count)]
        results[mode] = callgrind_instructions(argv, function, out, env) / count
    if floor:
        out = os.path.join(directory.path, "callgrind.floor")
        argv = [tools.floor_linked, "text", "tray", "rows", "tick", str(ticks)]
        results["floor"] = callgrind_instructions(argv, "bench_floor_ticks", out, env) / ticks


def report(table, args, watched, cost):
    """CPU beside the floor with ten empty one-second timers hidden in the tray: what ten
    wake-ups a second cost by themselves."""
    table.section(f"4. Cost of ticking: the program with ten running timers, CPU over "
                  f"{args.cpu_seconds} s scaled to an hour, and wake-ups per second")
    cpu = lambda w: (f"{w['cpu_per_hour']:.2f} s/h (schedstat {w['sched_per_hour']:.2f}), "
                     f"{w['switches_per_second']:.1f}/s")
    timers = watched["timers"]
    table.row("ten-empty-timers floor: floor + tray, ten empty 1 s timers, hidden", cpu(timers),
              f"resolution {3600 / CLK_TCK / args.cpu_seconds:.2f} s/h")
    table.row("CPU per hour, floor (idle window)", cpu(watched["floor"]))
    for key, label in (("shown", "started by clicks, window shown"),
                       ("hidden", "started and hidden by clicks"),
                       ("hidden_cli", "started and hidden from the command line")):
        w = watched[key]
        ratio = w["sched_per_hour"] / timers["sched_per_hour"]
        table.row(f"CPU per hour, ten running, {label}", cpu(w),
                  f"ten empty timers {timers['sched_per_hour']:.2f} s/h", f"{ratio:.2f}x")
    table.note("ratios of the schedstat run time, counted in nanoseconds (utime + stime count "
               "clock ticks, too coarse for a ratio); the target for hidden is on instructions "
               "(section 5). Wake-ups: voluntary context switches of all threads")
    ratio = cost["shown"] / cost["floor"]
    table.row("instructions per slot tick, window shown: tick, row update, repaint",
              f"{cost['shown']:,.0f}", f"one-box floor {cost['floor']:,.0f}", f"{ratio:.2f}x",
              f"<= {SHOWN_TARGET:.2f}x one-box floor", ratio <= SHOWN_TARGET)
    table.note(f"one-box floor: floor+rows whose first row's seconds box is one opaque box "
               f"drawn as a time box draws, given a new text per tick; the tick alone costs "
               f"{cost['board']:,.0f}")
    table.row("instructions per slot tick, window hidden: tick, row update",
              f"{cost['hidden']:,.0f}", f"tick alone {cost['board']:,.0f}",
              f"{cost['hidden'] / cost['board']:.1f}x")
    table.note("callgrind (valgrind) on bench_tick_cost: the main window with ten rows, "
               f"offscreen, {args.cost_ticks} ticks after a warm-up")
