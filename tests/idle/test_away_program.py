#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""The real Tallywick with "Ask after 1 minutes away", each case on an X server of its own
(Xvfb has SYNC and MIT-SCREEN-SAVER), so no other input reaches it.

A timer is started from the command line, one pointer move marks the last input, nothing
happens for 70 s, then one `xdotool mousemove`: the question appears, without the main
window when that is hidden, and each answer leaves the seconds it should (read back with
--list). `--idle` answers it from the command line, and fails when none waits. Input before
the minute is up asks nothing. The cases run side by side.
"""

import json
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "support"))
import harness  # noqa: E402
from harness import (StepFailed, argument_parser, check, copy_program, exit_if_missing,  # noqa: E402
                     exit_without_program, missing_tools, program_environment, run, stop,
                     wait_until, write_timers)

AWAY_SECONDS = 70
# The ticks are counted by the program, the moments here by the script: a second either way.
TOLERANCE = 2


class Case:
    def __init__(self, program, root, tray):
        self.root = root
        (root / "logs").mkdir(parents=True)
        (root / "home" / ".config" / "Tallywick").mkdir(parents=True)
        (root / "runtime").mkdir(mode=0o700)
        self.log = open(root / "logs" / "program.log", "w")
        self.xvfb, self.display = harness.start_display(self.log)
        data = root / "data"
        data.mkdir()
        # The options are read after a complete timers file only.
        write_timers(data / "Tallywick.txt", [])
        (root / "home" / ".config" / "Tallywick" / "Tallywick.conf").write_text(
            "[Settings]\nAutoReset=0\nAskFirst=0\nIdleMinutes=1\n")
        self.program = copy_program(program, data)
        self.env = program_environment(root / "home", runtime=root / "runtime",
                                       DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.board = None
        self.trayer = None
        if tray:
            # Hide goes to the tray only where there is one.
            self.trayer = subprocess.Popen(
                ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                 "--width", "200", "--height", "32", "--transparent", "false"],
                env=self.env, stdout=self.log, stderr=self.log)
            wait_until("trayer's panel shows",
                       lambda: '"panel"' in run(["xwininfo", "-root", "-tree"],
                                                env=self.env).stdout, timeout=15)

    def start(self):
        self.board = subprocess.Popen([str(self.program)], env=self.env, stdout=self.log,
                                      stderr=self.log)
        wait_until("the main window shows", lambda: len(self.windows()) == 1, timeout=15)
        self.main_window = self.windows()[0]

    def command(self, *arguments):
        return run([str(self.program), *arguments], env=self.env)

    def xdotool(self, *arguments):
        result = run(["xdotool", *arguments], env=self.env)
        check(result.returncode == 0, f"xdotool {' '.join(arguments)}: {result.stderr}")
        return result.stdout

    def windows(self):
        found = run(["xdotool", "search", "--onlyvisible", "--name", "^Tallywick$"],
                    env=self.env)
        return found.stdout.split()

    def question_window(self):
        others = [w for w in self.windows() if w != self.main_window]
        return others[0] if others else None

    def report(self):
        listed = self.command("--list", "--format", "json")
        check(listed.returncode == 0, f"--list failed: {listed.stderr}")
        entry = json.loads(listed.stdout)[0]
        return entry["seconds"], entry["counting"]

    def stop(self):
        if self.board:
            self.command("--quit")
            stop(self.board)
        if self.trayer:
            stop(self.trayer)
        stop(self.xvfb)
        self.log.close()


def away_case(answer, hidden=False):
    """Away for AWAY_SECONDS, back, answered by answer(case, question window)."""
    def run_case(case, outcome):
        case.start()
        if hidden:
            check(case.command("--hide").returncode == 0, "--hide failed")
            wait_until("the main window hides", lambda: not case.windows())
        check(case.command("--start", "Report").returncode == 0, "--start failed")
        started = time.monotonic()
        time.sleep(3)
        case.xdotool("mousemove", "10", "10")
        left = time.monotonic()
        time.sleep(AWAY_SECONDS)
        check(case.question_window() is None if not hidden else not case.windows(),
              "a question came before any input")
        case.xdotool("mousemove", "400", "300")
        back = time.monotonic()
        question = wait_until("the question appears", case.question_window, timeout=5)
        if hidden:
            check(case.main_window not in case.windows(), "the main window came back")
        case.xdotool("windowfocus", "--sync", question)
        answer(case, question)
        wait_until("the question goes", lambda: case.question_window() is None)
        time.sleep(2)
        outcome.update(started=started, left=left, back=back, now=time.monotonic(),
                       report=case.report(), question=case.command("--list").stdout)
    return run_case


def keys(*names):
    def answer(case, _question):
        case.xdotool("key", *names)
    return answer


def from_the_command_line(answer):
    def run_answer(case, _question):
        done = case.command("--idle", answer)
        check(done.returncode == 0, f"--idle {answer} failed: {done.stderr}")
        wait_until("the question goes", lambda: case.question_window() is None)
        again = case.command("--idle", "keep")
        check(again.returncode == 1 and "No question" in again.stderr,
              f"a second --idle: exit {again.returncode}, {again.stderr!r}")
    return run_answer


def expect_kept(o):
    return o["now"] - o["started"], True


def expect_removed(o):
    return o["now"] - o["started"] - (o["back"] - o["left"]), True


def expect_stopped(o):
    return o["left"] - o["started"], False


def input_before_the_minute(case, outcome):
    case.start()
    check(case.command("--start", "Report").returncode == 0, "--start failed")
    for x in (10, 20, 30):
        case.xdotool("mousemove", str(x), "10")
        time.sleep(40)
    check(case.question_window() is None, "a question came although input never stopped a minute")
    outcome.update(report=case.report())


CASES = [
    # name, what happens, what the timer then shows (seconds, running)
    ("Enter: Remove Them, the default", away_case(keys("Return")), expect_removed),
    ("Tab Enter: Remove Them and Stop the Timers", away_case(keys("Tab", "Return")),
     expect_stopped),
    ("Tab Tab Enter: Keep Them", away_case(keys("Tab", "Tab", "Return")), expect_kept),
    ("--idle remove-stop from the command line", away_case(from_the_command_line("remove-stop")),
     expect_stopped),
    ("hidden in the tray: Escape keeps them", away_case(keys("Escape"), hidden=True),
     expect_kept),
    ("input before the minute asks nothing", input_before_the_minute, None),
]


def main():
    args = argument_parser(__doc__).parse_args()
    exit_if_missing(missing_tools(["Xvfb", "xdotool", "xwininfo", "trayer"]))
    exit_without_program(args.program)
    root = Path(tempfile.mkdtemp(prefix="tallywick-away."))
    results = {}

    def run_one(name, run_case):
        case = None
        outcome = {}
        try:
            case = Case(Path(args.program), root / name.split(":")[0].replace(" ", "-"),
                        tray="hidden" in name)
            run_case(case, outcome)
            results[name] = (None, outcome)
        except Exception as error:  # noqa: BLE001  a case's failure, reported below
            results[name] = (f"{type(error).__name__}: {error}", outcome)
        finally:
            if case:
                case.stop()

    threads = [threading.Thread(target=run_one, args=(name, run_case))
               for name, run_case, _ in CASES]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()

    failed = []
    for name, _, expect in CASES:
        error, outcome = results[name]
        if error is None and expect:
            want_seconds, want_running = expect(outcome)
            seconds, running = outcome["report"]
            if abs(seconds - want_seconds) > TOLERANCE or running != want_running:
                error = (f"the timer shows {seconds} s {'running' if running else 'stopped'}, "
                         f"expected {want_seconds:.0f} s "
                         f"{'running' if want_running else 'stopped'}")
        if error:
            failed.append(name)
            print(f"FAILED: {name}: {error}")
            log = root / name.split(":")[0].replace(" ", "-") / "logs" / "program.log"
            if log.exists():
                print(log.read_text(errors="replace"))
        else:
            print(f"case {name}: passed ({outcome.get('report')})")
    harness.clean_up(root, failed, args.keep, "the cases' files")
    if failed:
        sys.exit(f"{len(failed)} of {len(CASES)} cases failed")
    print(f"PASS: {len(CASES)} cases")


if __name__ == "__main__":
    main()
