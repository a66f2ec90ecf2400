#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""The invariant walk's own rules, on small fixtures: a wrong reading of the tick's carry or
of the history would make the walk pass a board that lost time, or fail one that did not."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import board_model  # noqa: E402
from board_model import BoardModel, Generation  # noqa: E402

HEADER = "date,kind,start,stop,seconds,title,slot\n"


def history(*rows):
    """Lines of a history file: (kind, start, seconds, title, slot) each."""
    text = HEADER + "".join(
        f"2027-01-02,{kind},2027-01-02T{start}+00:00,2027-01-02T{start}+00:00,{seconds},"
        f"{title},{slot}\n" for kind, start, seconds, title, slot in rows)
    with tempfile.TemporaryDirectory() as directory:
        path = Path(directory) / "Tallywick.history.csv"
        path.write_text(text)
        return board_model.read_history(path)


def entry(seconds, counting=False):
    return {"seconds": seconds, "counting": counting, "time": f"{seconds} s"}


class TimeReadings(unittest.TestCase):
    def test_carry(self):
        cases = [
            ("under a minute", ("0", "05", "30"), {330}),
            ("150 minutes typed: the tick keeps two hours", ("0", "150", "04"), {9004, 7204}),
            ("75 seconds typed: the tick's own second is not the edit's", ("0", "05", "75"),
             {375, 359}),
            ("119 seconds carry two minutes at the tick", ("0", "05", "119"), {419}),
            ("59 seconds carry as one tick", ("0", "05", "59"), {359}),
            ("hours are never carried", ("70", "0", "0"), {252000}),
        ]
        for name, fields, expected in cases:
            with self.subTest(name):
                self.assertEqual(board_model.time_readings(*fields), expected)

    def test_after_ticks(self):
        cases = [
            ("no tick", ("0", "05", "58"), 0, ["0", "5", "58"]),
            ("a minute ends", ("0", "05", "58"), 3, ["0", "6", "1"]),
            ("typed seconds carry whole minutes", ("2", "00", "123"), 1, ["2", "2", "0"]),
            ("an hour ends", ("0", "59", "59"), 1, ["1", "0", "0"]),
        ]
        for name, fields, ticks, expected in cases:
            with self.subTest(name):
                self.assertEqual(board_model.after_ticks(*fields, ticks), expected)


class Rule(unittest.TestCase):
    def board(self, slot, title, marker=0, dropped=0, abrupt=0, ticking=False):
        model = BoardModel()
        model.add(slot, title, marker, 0.0)
        model.slots[slot].generation = Generation(title, marker, dropped, abrupt)
        model.slots[slot].ticking = ticking
        return model

    def test_agreement(self):
        lines = history(("run", "09:00:00", 40, "Old", 2),  # before the Reset
                        ("run", "10:00:00", 30, "Report", 2),
                        ("correction", "10:05:00", -10, "Report", 2),
                        ("run", "10:06:00", 99, "Other", 3))
        cases = [
            ("runs and corrections since the Reset", self.board(2, "Report", marker=1),
             entry(20), {}, True),
            ("a run in progress adds its ticks", self.board(2, "Report", 1, ticking=True),
             entry(25, counting=True), {"Report": 5}, True),
            ("what a drop answer took off", self.board(2, "Report", 1, dropped=15),
             entry(5), {}, True),
            ("a second lost at a kill is allowed", self.board(2, "Report", 1, abrupt=1),
             entry(21), {}, True),
            ("two seconds are not, after one kill", self.board(2, "Report", 1, abrupt=1),
             entry(22), {}, False),
            ("a lost correction", self.board(2, "Report", 1), entry(30), {}, False),
            ("the history before the Reset does not count", self.board(2, "Report", 0),
             entry(20), {}, False),
        ]
        for name, model, shown, progress, holds in cases:
            with self.subTest(name):
                failures = board_model.check_rule(model, lines, {2: shown}, progress)
                self.assertEqual(not failures, holds, failures)

    def test_run_written_twice(self):
        lines = history(("run", "10:00:00", 30, "Report", 2),
                        ("run", "10:00:00", 31, "Report", 2),  # a restore wrote it again
                        ("run", "10:00:00", 30, "Other", 3))  # another slot, same second
        failures = board_model.check_rule(self.board(2, "Report"), lines, {2: entry(61)}, {})
        self.assertEqual(len(failures), 1, failures)
        self.assertIn("twice", failures[0])

    def test_line_cut_short_is_passed_over(self):
        with tempfile.TemporaryDirectory() as directory:
            path = Path(directory) / "Tallywick.history.csv"
            path.write_text(HEADER + "2027-01-02,run,2027-01-02T10:00:00+00:00,"
                            "2027-01-02T10:00:30+00:00,30,Report,2\n"
                            "2027-01-02,run,2027-01-02T11:00:00+00:00,2027-01-02T11:0")
            lines = board_model.read_history(path)
        self.assertEqual([(l.seconds, l.slot) for l in lines], [(30, 2)])


if __name__ == "__main__":
    unittest.main()
