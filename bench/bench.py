#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Tallywick's benchmarks, measured from outside the program and with small in-process drivers.

Run through bench/run.sh, which builds the programs first. Every figure is measured in this run
beside its reference (the floors: a bare Qt window and its variants, plain file copies, a peer
program), on private Xvfb displays with a tray host, and printed in one table with its target.
Each module measures one thing and reports its section of the table: startup, memory,
tick_accuracy, tick_cost, hidden_cost, storage, hostile_sizes, commands, and compare (an
earlier build beside this one, with --against); common, program, layout and table are what
they share.
"""

import argparse
import datetime
import os
import platform
import shutil
import subprocess
import tempfile
import threading
import time

import away
import commands
import compare
import hidden_cost
import history
import hostile_sizes
import layout
import memory
import recovery
import startup
import storage
import tick_accuracy
import tick_cost
from common import PAGE_KB, BenchError, Display, Tools, log, run_main, side_by_side
from program import Config, SessionBus
from table import Table


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build-bench")
    parser.add_argument("--tick-seconds", type=int, default=120,
                        help="length of each tick-accuracy run, idle and loaded (120)")
    parser.add_argument("--cpu-seconds", type=int, default=180,
                        help="length of the CPU and memory-growth runs (180)")
    parser.add_argument("--startup-runs", type=int, default=15,
                        help="start-up runs of each configuration (15)")
    parser.add_argument("--memory-rounds", type=int, default=3)
    parser.add_argument("--settle", type=float, default=5.0,
                        help="seconds after mapping at which steady memory is read (5)")
    parser.add_argument("--growth-tolerance", type=int, default=4 * PAGE_KB,
                        help="kB of RSS growth in ten minutes still taken as none (16)")
    parser.add_argument("--storage-runs", type=int, default=200)
    parser.add_argument("--command-rounds", type=int, default=30)
    parser.add_argument("--cost-ticks", type=int, default=600,
                        help="ticks counted by callgrind with the window (600)")
    parser.add_argument("--hidden-seconds", type=int, default=60,
                        help="period of the instruction count hidden in the tray (60)")
    parser.add_argument("--peers", action="store_true",
                        help="also measure ktimetracker's start-up and memory")
    parser.add_argument("--against", metavar="BUILD_DIR",
                        help="a Release build of an earlier commit, measured beside this one")
    parser.add_argument("--against-name", default="the earlier build",
                        help="what to call it in the table (a commit)")
    args = parser.parse_args()
    if args.startup_runs < 10:
        parser.error("--startup-runs must be at least 10")

    began = time.monotonic()
    tools = Tools(args.build_dir)
    before = Tools(args.against, main=False) if args.against else None
    root = tempfile.mkdtemp(prefix="run-", dir=tools.build_dir)
    bus = None
    try:
        configs = startup.configs(tools, root)
        if before:
            configs += [Config("empty@before", "empty board, before", before, root, "empty",
                               before=args.against_name),
                        Config("ten@before", "ten timers, before", before, root, "ten",
                               before=args.against_name)]
        if args.peers:
            if not shutil.which("ktimetracker"):
                raise BenchError("ktimetracker is not installed (bench/run.sh --peers installs it)")
            bus = SessionBus()
            peer = Config("peer", "ktimetracker (peer, Qt 5 + KDE Frameworks)", tools, root,
                          "peer")
            peer.bus = bus.address
            configs.append(peer)

        log("start-up")
        display = Display()
        try:
            startup_times = startup.measure(tools, display, configs, args.startup_runs)
        finally:
            display.close()

        log("memory")
        memory_samples = memory.measure(tools, configs, args.memory_rounds, args.settle)

        log("save and load")
        storage_figures = storage.measure(tools, root, args.storage_runs)
        log("commands")
        command_figures = commands.measure(tools, root, args.command_rounds)

        log("hostile sizes")
        hostile_figures = hostile_sizes.measure(tools, root, args.settle)

        log(f"idle: CPU and memory over {args.cpu_seconds} s, tick accuracy over "
            f"{args.tick_seconds} s, side by side on their own displays")
        watched, ticks, errors = {}, {}, []

        def guarded(function, *fargs):
            def body():
                try:
                    function(*fargs)
                except Exception as error:  # reported after the others have finished
                    errors.append(error)
            return threading.Thread(target=body)

        ten = lambda label, build=tools: Config("ten", label, build, root, "ten")
        floor = Config("floor", "floor", tools, root, "floor")
        timers = Config("floor+timers", "timers", tools, root, "diagnostic",
                        floor_args=["timers", "tray"])
        runs = [(ten("ten shown"), "shown", "shown"), (ten("ten hidden"), "clicks", "hidden"),
                (ten("ten hidden from the command line"), "command line", "hidden_cli"),
                (floor, "floor", "floor"), (timers, "floor", "timers")]
        if before:
            runs += [(ten("ten shown, before", before), "shown", "shown@before"),
                     (ten("ten hidden, before", before), "clicks", "hidden@before")]
        # The CPU runs count over one and the same period: the floors move with the load of
        # the machine (other processes, the tick-accuracy run), and a ratio of two runs taken
        # one after the other carries that movement.
        together = threading.Barrier(len(runs))
        calls = [(tick_cost.watch_running, tools, config, how, args.cpu_seconds, 3.0, watched,
                  key, together) for config, how, key in runs]
        calls.append((tick_accuracy.measure, tools, root, args.tick_seconds, ticks, "idle"))
        if before:
            calls.append((tick_accuracy.measure, before, root, args.tick_seconds, ticks,
                          "idle@before"))
        side_by_side(*calls)

        log(f"hidden in the tray: instructions over {args.hidden_seconds} s under callgrind, "
            "side by side")
        hidden = {}
        hidden_cost.measure(tools, root, args.hidden_seconds, hidden, before,
                            args.against_name)

        log(f"loaded: tick accuracy over {args.tick_seconds} s with every core busy; "
            "callgrind meanwhile")
        burner = subprocess.Popen([tools.burn, str(args.tick_seconds + 600)],
                                  stdout=subprocess.DEVNULL)
        cost, cost_before = {}, {}
        try:
            time.sleep(1)
            accuracy = [guarded(tick_accuracy.measure, tools, root, args.tick_seconds, ticks,
                                "loaded")]
            counts = [guarded(tick_cost.count_instructions, tools, root, cost, args.cost_ticks)]
            if before:
                accuracy.append(guarded(tick_accuracy.measure, before, root, args.tick_seconds,
                                        ticks, "loaded@before"))
                counts.append(guarded(tick_cost.count_instructions, before, root, cost_before,
                                      args.cost_ticks, False))
            for t in accuracy + counts:
                t.start()
            for t in accuracy:
                t.join()
        finally:
            burner.terminate()
            burner.wait()
        for t in counts:
            t.join()
        if errors:
            raise errors[0]
        storage_before = None
        if before:
            # The disk's pace moves from minute to minute: both builds in turns, six each.
            rounds = [(storage.measure(tools, root, args.storage_runs),
                       storage.measure(before, root, args.storage_runs)) for _ in range(6)]
            storage_figures = storage.median_of_rounds([after for after, _ in rounds])
            storage_before = storage.median_of_rounds([earlier for _, earlier in rounds])

        table = Table()
        startup.report(table, args.startup_runs, startup_times, configs)
        memory.report(table, args, memory_samples, watched, configs)
        tick_accuracy.report(table, ticks)
        tick_cost.report(table, args, watched, cost)
        hidden_cost.report(table, args.hidden_seconds, hidden, watched)
        storage.report(table, args.storage_runs, storage_figures)
        away.run(tools, root, table)
        hostile_sizes.report(table, hostile_figures)
        commands.report(table, args.command_rounds, command_figures)
        history.section(tools, root, table)
        recovery.report(table, recovery.measure(tools, root))
        if before:
            compare.report(table, args.against_name, startup_times, memory_samples, watched,
                           cost, cost_before, hidden, ticks, storage_figures, storage_before)
    finally:
        if bus:
            bus.close()
        shutil.rmtree(root, ignore_errors=True)

    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "qt6-base-dev"],
                        capture_output=True, text=True).stdout.strip() or "?"
    cpu = "?"
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")),
                       "?")
    except OSError:
        pass
    print(f"Tallywick benchmarks, Release build, {datetime.date.today().isoformat()}: "
          f"{os.cpu_count()} cores ({cpu}), {platform.release()}, Qt {qt}, Xvfb "
          f"{layout.SCREEN[0]}x{layout.SCREEN[1]}x24 with trayer, LANG=C.UTF-8; took "
          f"{(time.monotonic() - began) / 60:.1f} min")
    print()
    print(table.render())


if __name__ == "__main__":
    run_main(main)
