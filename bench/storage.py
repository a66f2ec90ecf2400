# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Save and load: the program's own storage classes on a full board, beside plain copies and
plain reads of the same bytes."""

import os
import statistics
import subprocess
import tempfile

from common import BenchError, parse_pairs
from table import ms


def measure(tools, root, runs):
    directory = tempfile.mkdtemp(prefix="storage-", dir=root)
    result = subprocess.run([tools.storage, directory, str(runs)], capture_output=True,
                            text=True, env={**os.environ, "LANG": "C.UTF-8"}, timeout=600)
    if result.returncode != 0:
        raise BenchError(f"bench_storage failed: {result.stderr.strip()}")
    values = parse_pairs(result.stdout)
    figures = {name: float(v[0]) / 1000 for name, v in values.items() if name != "bytes"}
    figures["bytes_board"] = int(values["bytes"][1])
    figures["bytes_notes"] = int(values["bytes"][3])
    fs = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "--target", directory],
                        capture_output=True, text=True)
    figures["filesystem"] = fs.stdout.strip() or "?"
    return figures


def median_of_rounds(rounds):
    """Each figure's median over several measure() results."""
    figures = dict(rounds[0])
    for name, value in figures.items():
        if isinstance(value, float):
            figures[name] = statistics.median(r[name] for r in rounds)
    return figures


def report(table, runs, storage):
    table.section(f"6. Save and load: a full board (ten timers, {storage['bytes_board']} bytes) "
                  f"and ten notes ({storage['bytes_notes']} bytes), median of {runs}, "
                  f"on {storage['filesystem']}")
    table.row("save board (TimersFile::save, flushed)", ms(storage["save_board"]),
              f"copy {ms(storage['copy_board'])}, +fsync {ms(storage['copy_board_fsync'])}",
              f"{storage['save_board'] / storage['copy_board_fsync']:.2f}x copy+fsync",
              "well under 10 ms (<= 5 ms)", storage["save_board"] <= 5)
    table.row("load board (TimersFile::load)", ms(storage["load_board"]),
              f"plain read {ms(storage['read_board'])}",
              f"{storage['load_board'] / storage['read_board']:.1f}x")
    table.row("write ten notes (NoteStore::write)", ms(storage["write_notes"]),
              f"copy {ms(storage['copy_notes'])}, +fsync {ms(storage['copy_notes_fsync'])}",
              f"{storage['write_notes'] / storage['copy_notes_fsync']:.2f}x copy+fsync")
    table.row("read ten notes (NoteStore::read)", ms(storage["read_notes"]),
              f"plain read {ms(storage['plain_read_notes'])}",
              f"{storage['read_notes'] / storage['plain_read_notes']:.1f}x")
