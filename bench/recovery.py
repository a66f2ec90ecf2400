# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""The recovery file: what it costs while ten timers run hidden, beside the same board with it
switched off, side by side; and how much tracked time an abrupt end loses, measured by killing
a running board (SIGKILL) and by a power cut simulated with the copy of the file kept each time
it was on disk. Driven by bench_recovery (the main window over a working day, offscreen)."""

import glob
import json
import os
import random
import signal
import subprocess
import tempfile
import time

from common import BenchError, parse_pairs, side_by_side
from hidden_cost import read_dump

COST_TARGET = 1.02  # CPU with the recovery file, of the same board without it
INSTRUCTION_TARGET = 1.05  # instructions per expiry with the recovery file, of the board without
FLUSH_TARGET = 6  # fdatasync a minute while timers run: the price of the power-cut bound
KILL_BOUND = 1  # seconds of tracked time lost at a kill or a crash
POWER_BOUND = 10  # and at a power cut
ENV = {**os.environ, "QT_QPA_PLATFORM": "offscreen", "LANG": "C.UTF-8"}


def driver(tools, root, mode, seconds, callgrind=False):
    """One run of bench_recovery cpu MODE in a directory of its own, under callgrind when
    asked: the figures it prints and, under callgrind, the instructions per timer expiry of
    its period, counted from the moment the timers run hidden."""
    directory = tempfile.mkdtemp(prefix=f"recovery-{'callgrind-' if callgrind else ''}{mode}-",
                                 dir=root)
    argv = [tools.recovery, "cpu", mode, str(seconds), directory]
    timeout = seconds + 60
    out = os.path.join(directory, "callgrind.out")
    if callgrind:
        argv = ["valgrind", "--tool=callgrind", "--dump-instr=no",
                f"--callgrind-out-file={out}", *argv]
        timeout = seconds * 20 + 300
    done = subprocess.run(argv, capture_output=True, text=True, env=ENV, timeout=timeout)
    if done.returncode != 0:
        raise BenchError(f"bench_recovery cpu {mode}{' under callgrind' if callgrind else ''} "
                         f"failed: {done.stderr.strip()[-300:]}")
    figures = {k: float(v[0]) for k, v in parse_pairs(done.stdout).items()}
    if callgrind:
        dumps = [path for path in glob.glob(out + "*") if "period" in open(path).read(4096)]
        if not dumps:
            raise BenchError("bench_recovery left no callgrind dump of its period")
        instructions, _ = read_dump(dumps[0])
        figures["per_expiry"] = instructions / max(figures["ticked"] * 10, 1)
    return figures


def pair(tools, root, seconds, callgrind=False):
    """The driver with the recovery file and without it, side by side over the same period."""
    results = {}

    def one(mode):
        results[mode] = driver(tools, root, mode, seconds, callgrind)

    side_by_side((one, "with"), (one, "without"))
    return results


def listed_seconds(tools, directory):
    """The seconds of slot 0 as `tallywick --list` gives them with no board running."""
    done = subprocess.run([tools.tallywick, "--list", "--format", "json", "--data-dir", directory],
                          capture_output=True, text=True, env=ENV, timeout=30)
    if done.returncode != 0:
        raise BenchError(f"tallywick --list failed: {done.stderr.strip()}")
    hours, minutes, secs = (int(p) for p in json.loads(done.stdout)[0]["time"].split(":"))
    return hours * 3600 + minutes * 60 + secs


def abrupt_end(tools, root, rng):
    """Kills a running board after a random while: the seconds it had counted, those the
    recovery file gives back, and those the copy made at its last flush gives back."""
    directory = tempfile.mkdtemp(prefix="recovery-kill-", dir=root)
    program = subprocess.Popen([tools.recovery, "run", directory], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, env=ENV)
    time.sleep(rng.uniform(3.0, 16.0))
    program.send_signal(signal.SIGKILL)
    out, _ = program.communicate()
    counted = [int(line.split()[1]) for line in out.decode().splitlines()
               if line.startswith("T ")]
    if not counted:
        raise BenchError("bench_recovery run reported no tick")
    killed = listed_seconds(tools, directory)
    power = listed_seconds(tools, os.path.join(directory, "flushed"))
    return counted[-1], killed, power


def measure(tools, root, seconds=60, pairs=3, kills=12):
    rng = random.Random(18)
    figures = {"pairs": [pair(tools, root, seconds) for _ in range(pairs)], "ends": [],
               "instructions": pair(tools, root, seconds, callgrind=True)}
    for _ in range(kills):
        figures["ends"].append(abrupt_end(tools, root, rng))
    figures["seconds"] = seconds
    return figures


def report(table, figures):
    pairs, ends = figures["pairs"], figures["ends"]
    ratios = sorted(p["with"]["cpu"] / p["without"]["cpu"] for p in pairs)
    median = ratios[len(ratios) // 2]
    writes = sum(p["with"]["writes"] for p in pairs) / len(pairs)
    flushes = sum(p["with"]["flushes"] for p in pairs) / len(pairs)
    table.section(f"6. Recovery file: ten timers running, window hidden, {figures['seconds']} s "
                  f"each, median of {len(pairs)} side-by-side pairs; {len(ends)} abrupt ends")
    with_ms = sorted(p["with"]["cpu"] for p in pairs)[len(pairs) // 2] * 1000
    without_ms = sorted(p["without"]["cpu"] for p in pairs)[len(pairs) // 2] * 1000
    table.row("CPU with the recovery file", f"{with_ms:.1f} ms",
              f"without it {without_ms:.1f} ms", f"{median:.3f}x (pairs {ratios[0]:.3f}-"
              f"{ratios[-1]:.3f})", f"<= {COST_TARGET:.2f}x", median <= COST_TARGET)
    table.note(f"{writes:.0f} writes and {flushes:.0f} flushes of the file per run "
               f"({writes / figures['seconds']:.2f} writes/s); none while nothing is unsaved")
    counted = figures["instructions"]
    ratio = counted["with"]["per_expiry"] / counted["without"]["per_expiry"]
    table.row("instructions per timer expiry with the recovery file",
              f"{counted['with']['per_expiry']:.0f}",
              f"without it {counted['without']['per_expiry']:.0f}", f"{ratio:.3f}x",
              f"<= {INSTRUCTION_TARGET:.2f}x", ratio <= INSTRUCTION_TARGET)
    per_minute = flushes * 60 / figures["seconds"]
    table.row("fdatasync of the recovery file a minute, timers running", f"{per_minute:.1f}", "",
              "", f"<= {FLUSH_TARGET}", per_minute <= FLUSH_TARGET)
    kill_loss = max(counted - killed for counted, killed, _ in ends)
    power_loss = max(counted - power for counted, _, power in ends)
    table.row("tracked time lost at an abrupt end: SIGKILL", f"{kill_loss} s (worst of "
              f"{len(ends)})", "", "", f"<= {KILL_BOUND} s", kill_loss <= KILL_BOUND)
    table.row("tracked time lost at an abrupt end: power cut", f"{power_loss} s (worst of "
              f"{len(ends)})", "only what was flushed kept", "", f"<= {POWER_BOUND} s",
              power_loss <= POWER_BOUND)
