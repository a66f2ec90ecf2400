# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Hostile sizes: the board started on a timers file with one line of 200 MB and with a note
of one 200 MB line, that note then opened in the Notes window, beside the same board on its
ordinary files; start-up time and peak memory (VmHWM), side by side on displays of their own.

Neither text is put into a text box: the line stops the loading (it is kept in the backup),
the note opens read-only with a message. Memory stays that of an ordinary board.

    bench/hostile_sizes.py [--build-dir build-bench]   # this section alone
"""

import argparse
import concurrent.futures
import os
import shutil
import tempfile
import time

import layout
from common import BenchError, Display, Tools, log, proc_status
from program import Config, Launched
from table import Table, mb, ms

HOSTILE_BYTES = 200 * 1024 * 1024


def write_line(path, head, size, tail):
    chunk = b"w" * (1 << 20)
    with open(path, "wb") as f:
        f.write(head)
        for written in range(0, size, len(chunk)):
            f.write(chunk[:min(len(chunk), size - written)])
        f.write(tail)


def make_hostile(directory):
    """Slot 3's line becomes a title of 200 MB; slot 0's note one line of 200 MB."""
    timers = os.path.join(directory.path, "Tallywick.txt")
    with open(timers, "rb") as f:
        lines = f.read().split(b"\r\n")
    head = b"".join(line + b"\r\n" for line in lines[:3])
    tail = b"||0||0||0||0||14 Mar 2011||0||0\r\n" + b"".join(
        line + b"\r\n" for line in lines[4:] if line)
    write_line(timers, head, HOSTILE_BYTES, tail)
    write_line(os.path.join(directory.path, "0.txt"), b"", HOSTILE_BYTES, b"\r\n")


def measure(tools, root, settle):
    """Both boards side by side; each: start-up, peak after start, peak with the note open."""
    configs = {"ordinary": Config("ten", "ordinary", tools, root, "ten"),
               "hostile": Config("ten", "hostile", tools, root, "ten")}
    displays = {key: Display() for key in configs}
    try:
        def one(key):
            config = configs[key]
            config.dir.reset()
            if key == "hostile":
                make_hostile(config.dir)
            program = Launched(tools, displays[key], config.argv(), config.dir.path,
                               config.env())
            try:
                time.sleep(settle)
                started = proc_status(program.pid)
                program.click_client(*layout.main_window().note)
                time.sleep(settle)
                if not program.alive():
                    raise BenchError(f"the {key} board ended when its note was opened")
                opened = proc_status(program.pid)
                return key, {"startup_ms": program.startup_ms, "started": started,
                             "opened": opened}
            finally:
                program.stop()

        with concurrent.futures.ThreadPoolExecutor(len(configs)) as pool:
            return dict(pool.map(one, configs))
    finally:
        for display in displays.values():
            display.close()


def report(table, figures):
    size = f"{HOSTILE_BYTES // (1024 * 1024)} MB"
    table.section(f"Hostile sizes: a timers line of {size} and a note of one {size} line, "
                  "beside the same board on ordinary files")
    ordinary, hostile = figures["ordinary"], figures["hostile"]
    table.row("start-up (one run)", ms(hostile["startup_ms"]),
              f"ordinary {ms(ordinary['startup_ms'])}",
              f"{hostile['startup_ms'] / ordinary['startup_ms']:.2f}x")
    for key, label in (("started", "peak after start-up"), ("opened", "peak, the note opened")):
        h, o = hostile[key]["VmHWM"], ordinary[key]["VmHWM"]
        table.row(label, mb(h), f"ordinary {mb(o)}", f"{h / o:.2f}x")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build-bench")
    parser.add_argument("--settle", type=float, default=3.0)
    args = parser.parse_args()
    tools = Tools(args.build_dir)
    root = tempfile.mkdtemp(prefix="run-", dir=tools.build_dir)
    try:
        log("hostile sizes")
        figures = measure(tools, root, args.settle)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    table = Table()
    report(table, figures)
    print(table.render())


if __name__ == "__main__":
    main()
