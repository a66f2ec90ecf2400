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
import threading
import time

from common import BenchError, parse_pairs
from hidden_cost import read_dump

COST_TARGET = 1.02  # CPU with the recovery file, of the same board without it
INSTRUCTION_TARGET = 1.05  # instructions per expiry with the recovery file, of the board without
FLUSH_TARGET = 6  # fdatasync a minute while timers run: the price of the power-cut bound
KILL_BOUND = 1  # seconds of tracked time lost at a kill or a crash
POWER_BOUND = 10  # and at a power cut
ENV = {**os.environ, "QT_QPA_PLATFORM": "offscreen", "LANG": "C.UTF-8"}


def cpu_pair(tools, root, seconds):
    """One run with the recovery file and one without, over the same period."""
    results = {}

    def one(mode):
        directory = tempfile.mkdtemp(prefix=f"recovery-{mode}-", dir=root)
        done = subprocess.run([tools.recovery, "cpu", mode, str(seconds), directory],
                              capture_output=True, text=True, env=ENV, timeout=seconds + 60)
        if done.returncode != 0:
            raise BenchError(f"bench_recovery cpu {mode} failed: {done.stderr.strip()}")
        results[mode] = {k: float(v[0]) for k, v in parse_pairs(done.stdout).items()}

    threads = [threading.Thread(target=one, args=(mode,)) for mode in ("with", "without")]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if len(results) != 2:
        raise BenchError("a bench_recovery cpu run failed")
    return results


def instruction_pair(tools, root, seconds):
    """Instructions per timer expiry with the recovery file and without, each under callgrind
    over the same period, counted from the moment the timers run hidden."""
    results = {}

    def one(mode):
        directory = tempfile.mkdtemp(prefix=f"recovery-callgrind-{mode}-", dir=root)
        out = os.path.join(directory, "callgrind.out")
        done = subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=no",
                               f"--callgrind-out-file={out}", tools.recovery, "cpu", mode,
                               str(seconds), directory],
                              capture_output=True, text=True, env=ENV, timeout=seconds * 20 + 300)
        if done.returncode != 0:
            raise BenchError(f"bench_recovery cpu {mode} under callgrind failed: "
                             f"{done.stderr.strip()[-300:]}")
        pairs = {k: float(v[0]) for k, v in parse_pairs(done.stdout).items()}
        dumps = [path for path in glob.glob(out + "*") if "period" in open(path).read(4096)]
        if not dumps:
            raise BenchError("bench_recovery left no callgrind dump of its period")
        instructions, _ = read_dump(dumps[0])
        expiries = pairs["ticked"] * 10
        results[mode] = {"per_expiry": instructions / max(expiries, 1), "flushes": pairs["flushes"]}

    threads = [threading.Thread(target=one, args=(mode,)) for mode in ("with", "without")]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if len(results) != 2:
        raise BenchError("a bench_recovery callgrind run failed")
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
    figures = {"pairs": [cpu_pair(tools, root, seconds) for _ in range(pairs)], "ends": [],
               "instructions": instruction_pair(tools, root, seconds)}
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
