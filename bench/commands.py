# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Commands: one command's wall time from spawn to exit against a running board of ten
timers with notes, beside /bin/true and a peer command-line time tracker in the same run, and
200 commands at once; then the commands that need no board, on the same directory once the
board has ended, beside the same two again."""

import argparse
import datetime
import json
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import threading
import time

from common import BenchError, Display, Tools, log, run_main
from hidden_cost import read_dump
from program import TEN_TITLES, Launched, ProgramDir
from table import Table, ms, spread

CONCURRENT = 200

# What a script or a status bar runs, in the order of each round.
TALLYWICK_COMMANDS = [
    ("tallywick --start TITLE", ["--start", TEN_TITLES[0]]),
    ("tallywick --stop TITLE", ["--stop", TEN_TITLES[0]]),
    ("tallywick --start --slot 1", ["--start", "--slot", "1"]),
    ("tallywick --stop-all", ["--stop-all"]),
    ("tallywick --list (text), full board", ["--list"]),
    ("tallywick --list --format csv, full board", ["--list", "--format", "csv"]),
    ("tallywick --list --format json, full board", ["--list", "--format", "json"]),
    ("tallywick --save", ["--save"]),
    ("tallywick --hide", ["--hide"]),
    ("tallywick --show", ["--show"]),
]
# The same directory once its board has ended: the files are read, no GUI library is loaded.
NO_BOARD_COMMANDS = [
    ("tallywick --list (text), no board", ["--list"]),
    ("tallywick --list --format json, no board", ["--list", "--format", "json"]),
    ("tallywick --report, no board", ["--report"]),
    ("tallywick --help, no board", ["--help"]),
    ("tallywick --version, no board", ["--version"]),
]
PEER_START = "timew start TITLE"
PEER_COMMANDS = [PEER_START, "timew stop", "timew export (its list, JSON)"]


def peer_arguments(round_):
    """The peer's commands of one round. Each round tracks a minute of its own in the past:
    a stop in the same second as its start is refused."""
    start = datetime.datetime(2020, 1, 1, 9) + datetime.timedelta(minutes=2 * round_)
    stop = start + datetime.timedelta(minutes=1)
    return [["start", start.isoformat(), "Report"], ["stop", stop.isoformat()], ["export"]]
FLOOR = "/bin/true"
# Where the time of a command with no board goes: loading QtCore alone, and the command
# program started directly, without the front end before it.
CORE_FLOOR = "QtCore loaded, nothing done (bench_floor_core)"
COMMAND_ALONE = "tallywick-command --version (no front end)"
# The same, and the peer, counted in instructions: the whole process, and the dynamic loader's
# start in it (_dl_start: mapping the libraries and relocating them, before any constructor).
LOADER_FUNCTION = "_dl_start"
LIST_ALONE = "tallywick-command --list (no front end)"


def timed(argv, env):
    began = time.perf_counter()
    result = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True)
    took = (time.perf_counter() - began) * 1000
    if result.returncode != 0:
        raise BenchError(f"{' '.join(argv)} failed: {result.stderr.strip()}")
    return took


def instructions(argv, env, out):
    """Instructions of one run under callgrind: the whole process's, and its loader start's."""
    subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=no",
                    f"--callgrind-out-file={out}", *argv], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    total, _ = read_dump(out)
    annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", out],
                               capture_output=True, text=True, check=True).stdout
    os.remove(out)
    # "4,191,350 (97.51%)  ./elf/./elf/rtld.c:_dl_start [/usr/lib/.../ld-linux-x86-64.so.2]"
    loader = re.search(rf"^\s*([\d,]+) \([\d.]+%\)\s+\S*:{LOADER_FUNCTION} \[", annotated,
                       re.MULTILINE)
    if not loader:
        raise BenchError(f"callgrind_annotate names no {LOADER_FUNCTION} for {argv[0]}")
    return total, int(loader.group(1).replace(",", ""))


def loader_shares(programs, root):
    """For each (label, argv, env): its instructions, and its loader start's."""
    out = os.path.join(root, "callgrind.out")
    return {label: instructions(argv, env, out) for label, argv, env in programs}


def peer_environment(root):
    """A private database for the peer, made up front so that it asks nothing."""
    database = os.path.join(root, "timew-db")
    os.makedirs(os.path.join(database, "data"), exist_ok=True)
    open(os.path.join(database, "timewarrior.cfg"), "a").close()
    return dict(os.environ, TIMEWARRIORDB=database)


def concurrent_lists(program, env):
    """CONCURRENT `--list --format json` started at once; each answered with the whole board
    or lost."""
    latencies, lost = [], []
    lock = threading.Lock()
    gate = threading.Barrier(CONCURRENT)

    def one():
        gate.wait()
        began = time.perf_counter()
        result = subprocess.run([program, "--list", "--format", "json"], env=env,
                                capture_output=True, text=True)
        took = (time.perf_counter() - began) * 1000
        try:
            answered = result.returncode == 0 and len(json.loads(result.stdout)) == 10
        except ValueError:
            answered = False
        with lock:
            (latencies if answered else lost).append(took if answered else result.stderr)

    threads = [threading.Thread(target=one) for _ in range(CONCURRENT)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return latencies, lost


def interleaved(commands, executable, env, peer_env, rounds, first_round, others=()):
    """Each command's times over rounds, the peer's, the floor's and the others' (label,
    argv) interleaved with them in each round; the first round warms the caches and is not
    counted."""
    times = {label: [] for label in
             [l for l, _ in commands] + PEER_COMMANDS + [FLOOR] + [l for l, _ in others]}
    for round_ in range(rounds + 1):
        programs = ([(label, [executable, *args], env) for label, args in commands] +
                    [(label, ["/usr/bin/timew", *args], peer_env)
                     for label, args in zip(PEER_COMMANDS, peer_arguments(first_round + round_))] +
                    [(FLOOR, [FLOOR], env)] + [(label, argv, env) for label, argv in others])
        for label, argv, environment in programs:
            took = timed(argv, environment)
            if round_ > 0:
                times[label].append(took)
    return times


def measure(tools, root, rounds):
    if not os.access("/usr/bin/timew", os.X_OK):
        raise BenchError("timew is not installed (scripts/install-deps.sh bench installs it)")
    directory = ProgramDir(root, "ten", tools.tallywick)
    display = Display()
    board = Launched(tools, display, [directory.executable], directory.path, directory.env())
    peer_env = peer_environment(root)
    try:
        env = dict(display.env(directory.env()))
        times = interleaved(TALLYWICK_COMMANDS, directory.executable, env, peer_env, rounds, 0)
        log(f"commands: {CONCURRENT} at once")
        latencies, lost = concurrent_lists(directory.executable, env)
        if not board.alive():
            raise BenchError("the board ended during the command runs")
    finally:
        board.stop()
        display.close()
    log("commands: with no board running")
    # The peer's intervals go on after the first part's, which it would refuse as overlaps.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    command_program = os.path.join(directory.path, "tallywick-command")
    version_alone = [command_program, "--data-dir", directory.path, "--version"]
    others = [(CORE_FLOOR, [tools.floor_core]), (COMMAND_ALONE, version_alone)]
    env = dict(env, **directory.env())
    alone = interleaved(NO_BOARD_COMMANDS, directory.executable, env, peer_env, rounds,
                        rounds + 1, others)
    log("commands: instructions under callgrind")
    # A minute of its own, after the rounds'.
    peer_start = ["/usr/bin/timew", *peer_arguments(2 * rounds + 2)[0]]
    shares = loader_shares(
        [(PEER_START, peer_start, peer_env), (CORE_FLOOR, [tools.floor_core], env),
         (COMMAND_ALONE, version_alone, env),
         (LIST_ALONE, [command_program, "--data-dir", directory.path, "--list"], env)], root)
    return times, latencies, lost, alone, shares


def report(table, rounds, figures):
    times, latencies, lost, alone, shares = figures
    median = {label: statistics.median(values) for label, values in times.items()}
    peer = median[PEER_START]
    table.section(f"Commands: spawn to exit against a running board of ten timers and notes, "
                  f"median of {rounds} interleaved rounds (p10-p90 ms)")
    table.row(f"{FLOOR} (floor)", f"{ms(median[FLOOR])} ({spread(times[FLOOR])})")
    for label in PEER_COMMANDS:
        table.row(f"{label} (peer)", f"{ms(median[label])} ({spread(times[label])})",
                  f"{FLOOR} {ms(median[FLOOR])}", f"{median[label] / median[FLOOR]:.2f}x")
    for label, _ in TALLYWICK_COMMANDS:
        value = median[label]
        table.row(label, f"{ms(value)} ({spread(times[label])})", f"{PEER_START} {ms(peer)}",
                  f"{value / peer:.2f}x", f"< 1.00x {PEER_START}", value < peer)
    answered = len(latencies)
    worst = max(latencies) if latencies else 0
    table.row(f"{CONCURRENT} x --list --format json at once: answered, lost",
              f"{answered}, {len(lost)}", "", "", "0 lost", not lost and answered == CONCURRENT)
    if latencies:
        table.row(f"{CONCURRENT} at once: median, worst latency",
                  f"{ms(statistics.median(latencies))}, {ms(worst)}")
    if lost:
        table.note(f"first lost: {lost[0].strip()[:120]}")
    peer_alone = statistics.median(alone[PEER_START])
    floor_alone = statistics.median(alone[FLOOR])
    table.section(f"Commands with no board running: spawn to exit on the same directory, the "
                  f"peer and the floor again in each round, median of {rounds} (p10-p90 ms)")
    table.row(f"{FLOOR} (floor)", f"{ms(floor_alone)} ({spread(alone[FLOOR])})")
    table.row(f"{PEER_START} (peer)", f"{ms(peer_alone)} ({spread(alone[PEER_START])})",
              f"{FLOOR} {ms(floor_alone)}", f"{peer_alone / floor_alone:.2f}x")
    core_alone = statistics.median(alone[CORE_FLOOR])
    table.row(CORE_FLOOR, f"{ms(core_alone)} ({spread(alone[CORE_FLOOR])})",
              f"{PEER_START} {ms(peer_alone)}", f"{core_alone / peer_alone:.2f}x")
    command_alone = statistics.median(alone[COMMAND_ALONE])
    table.row(COMMAND_ALONE, f"{ms(command_alone)} ({spread(alone[COMMAND_ALONE])})",
              f"QtCore floor {ms(core_alone)}", f"{command_alone / core_alone:.2f}x")
    for label, _ in NO_BOARD_COMMANDS:
        value = statistics.median(alone[label])
        table.row(label, f"{ms(value)} ({spread(alone[label])})", f"{PEER_START} {ms(peer_alone)}",
                  f"{value / peer_alone:.2f}x", f"< 1.00x {PEER_START}", value < peer_alone)
    table.section("Commands with no board running: instructions under callgrind, and those of the "
                  "loader's start (mapping and relocating the libraries, before main)")
    for label, (total, loader) in shares.items():
        table.row(label, f"{total / 1e6:.2f} M", f"loader {loader / 1e6:.2f} M",
                  f"{loader / total:.0%}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build-bench")
    parser.add_argument("--command-rounds", type=int, default=30)
    args = parser.parse_args()
    tools = Tools(args.build_dir)
    root = tempfile.mkdtemp(prefix="run-", dir=tools.build_dir)
    try:
        figures = measure(tools, root, args.command_rounds)
        table = Table()
        report(table, args.command_rounds, figures)
        print(table.render())
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_main(main)
