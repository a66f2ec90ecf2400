"""The cost of ticking: CPU time of the program with ten running timers, window shown and hidden
in the tray, beside the floor with ten empty timers; and instructions per tick under callgrind.
The same runs sample the resident size for its growth."""

import os
import subprocess
import threading
import time

import memory
from common import (CLK_TCK, BenchError, Display, proc_cpu_seconds, proc_sched_seconds,
                    proc_status)
from program import ProgramDir, check_still_ticking, start_ten_timers

HIDDEN_TARGET = 1.15  # CPU hidden in the tray, of the ten-empty-timers floor
SHOWN_INSTRUCTIONS_TARGET = 10000  # per tick, window shown


def watch_running(tools, config, hide, seconds, settle, results, key, together):
    """Our program with ten running timers (shown, or hidden in the tray), or a floor: CPU
    time and resident size over `seconds`, after `settle` seconds. Every run that shares the
    barrier `together` starts its period at the same moment, so a ratio of two of them is
    taken over the same load of the machine."""
    display = Display()
    try:
        try:
            program = config.launch(tools, display)
        except BaseException:
            together.abort()  # the others would wait for this one
            raise
        try:
            try:
                if config.kind == "ten":
                    start_ten_timers(program, config.dir, hide=hide)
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
            rss = []
            while time.monotonic() < t0 + seconds:
                rss.append((time.monotonic() - t0, proc_status(program.pid)["VmRSS"]))
                time.sleep(min(1.0, max(0.0, t0 + seconds - time.monotonic())))
            cpu1, sched1, t1 = proc_cpu_seconds(program.pid), proc_sched_seconds(program.pid), \
                time.monotonic()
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
                "rss": rss,
                "growth_10min_kb": memory.growth_10min_kb(rss),
                "rss_first": rss[0][1],
                "rss_last": rss[-1][1],
            }
        finally:
            program.stop()
    finally:
        display.close()


def count_instructions(tools, root, results, ticks):
    """Instructions per tick under callgrind, offscreen; deterministic, so load does not
    matter."""
    directory = ProgramDir(root, "ten")
    for mode, function, count in (("board", "bench_ticks_board", ticks * 10),
                                  ("shown", "bench_ticks_window", ticks),
                                  ("hidden", "bench_ticks_window", ticks)):
        out = os.path.join(directory.path, f"callgrind.{mode}")
        env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        env.update(directory.env())
        env.update({"QT_QPA_PLATFORM": "offscreen", "LANG": "C.UTF-8"})
        result = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--toggle-collect={function}",
             f"--callgrind-out-file={out}", tools.tick_cost, directory.path, mode, str(count)],
            env=env, capture_output=True, text=True, timeout=900)
        if result.returncode != 0:
            raise BenchError(f"callgrind of bench_tick_cost {mode} failed: "
                             f"{result.stderr.strip()[-400:]}")
        instructions = None
        with open(out) as f:
            for line in f:
                if line.startswith(("summary:", "totals:")):
                    instructions = int(line.split()[1])
                    break
        if instructions is None:
            raise BenchError(f"no instruction count in {out}")
        results[mode] = instructions / count


def report(table, args, watched, cost):
    """CPU beside the floor with ten empty one-second timers hidden in the tray: what ten
    wake-ups a second cost by themselves."""
    table.section(f"4. Cost of ticking: the program with ten timers started by clicks, "
                  f"CPU over {args.cpu_seconds} s scaled to an hour")
    cpu = lambda w: f"{w['cpu_per_hour']:.2f} s/h (schedstat {w['sched_per_hour']:.2f})"
    timers = watched["timers"]
    table.row("ten-empty-timers floor: floor + tray, ten empty 1 s timers, hidden", cpu(timers),
              f"resolution {3600 / CLK_TCK / args.cpu_seconds:.2f} s/h")
    table.row("CPU per hour, floor (idle window)", cpu(watched["floor"]))
    for key, label, target in (("shown", "window shown", None),
                               ("hidden", "hidden in the tray", HIDDEN_TARGET)):
        w = watched[key]
        ratio = w["sched_per_hour"] / timers["sched_per_hour"]
        table.row(f"CPU per hour, ten running, {label}", cpu(w),
                  f"ten empty timers {timers['sched_per_hour']:.2f} s/h", f"{ratio:.2f}x",
                  f"<= {target:.2f}x ten empty timers" if target else "",
                  ratio <= target if target else None)
    table.note("ratios of the schedstat run time, counted in nanoseconds; utime + stime count "
               "clock ticks, too coarse for a ratio over a few minutes")
    table.row("instructions per tick: tick, row update, repaint (shown)",
              f"{cost['shown']:,.0f}", f"tick alone {cost['board']:,.0f}",
              f"{cost['shown'] / cost['board']:.0f}x", f"< {SHOWN_INSTRUCTIONS_TARGET:,}",
              cost["shown"] < SHOWN_INSTRUCTIONS_TARGET)
    table.row("instructions per tick: tick, row update (hidden)", f"{cost['hidden']:,.0f}",
              f"tick alone {cost['board']:,.0f}", f"{cost['hidden'] / cost['board']:.0f}x")
    table.note("callgrind (valgrind) on bench_tick_cost: the main window with ten rows, "
               f"offscreen, {args.cost_ticks} ticks after a warm-up")
