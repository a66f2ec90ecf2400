# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""What the scripts that run the real Tallywick from outside share: failing a step, waiting
for something to hold, a display and buses of their own, a copy of the program with a home
of its own, and the files a failed run keeps.

The scripts put this folder on sys.path and import it by name.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
import traceback
from pathlib import Path

import virtual_display

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
RUN_ISOLATED = Path(__file__).resolve().parent / "run_isolated.py"
# Set by run_isolated.py to the display it started.
ISOLATED_MARK = "TALLYWICK_ISOLATED_DISPLAY"
EMPTY_LINE = "||0||0||0||0||0||0||0"


class StepFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise StepFailed(message)


# How long a test waits for an outcome before it fails: a loaded two-core machine can take
# many times a quiet one's few milliseconds, and a wait ends as soon as the outcome is there.
OUTCOME_CAP = 60.0


def run(command, **kwargs):
    kwargs.setdefault("capture_output", True)
    kwargs.setdefault("text", True)
    kwargs.setdefault("timeout", OUTCOME_CAP)
    return subprocess.run(command, **kwargs)


def wait_until(what, probe, timeout=OUTCOME_CAP, interval=0.02, before_probe=None, retried=()):
    """Polls probe until it returns something true; fails with what after timeout.
    before_probe runs ahead of every probe; an error of a type in retried counts as a
    probe that found nothing."""
    deadline = time.monotonic() + timeout
    while True:
        if before_probe:
            before_probe()
        try:
            value = probe()
        except retried:
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise StepFailed(f"{what} (waited {timeout:g} s)")
        time.sleep(interval)


def stop(process, grace=5):
    """Ends a process that may still run: asked first, killed after grace seconds."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def wait_for_exit(process, what):
    """Waits for the program to end, and checks that it ended well."""
    try:
        code = process.wait(timeout=OUTCOME_CAP)
    except subprocess.TimeoutExpired:
        raise StepFailed(f"{what}: the program is still running after {OUTCOME_CAP:g} s") from None
    check(code == 0, f"{what}: the program ended with exit code {code}")


# --- the command line ----------------------------------------------------------------


def argument_parser(description, layout=None, keep="where to keep the programs' logs on failure"):
    """The options every script takes: --program, --keep and, given what it is for, --layout."""
    parser = argparse.ArgumentParser(description=description.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built tallywick executable")
    if layout:
        parser.add_argument("--layout", required=True, help=f"the built print_layout, {layout}")
    parser.add_argument("--keep", help=keep)
    return parser


def exit_if_missing(missing):
    if missing:
        sys.exit(f"missing tools: {' '.join(missing)} (scripts/install-deps.sh test installs them)")


def missing_tools(tools):
    return [t for t in tools if not shutil.which(t)]


def exit_without_program(program):
    if not os.access(program, os.X_OK):
        sys.exit(f"no program at {program}")


# --- a display and buses of the script's own -------------------------------------------


def run_on_private_bus(mark):
    """Starts the script again under dbus-run-session, once: mark names the variable that
    says it already runs there."""
    if os.environ.get(mark) != "1":
        os.environ[mark] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])


def start_display(log):
    """A private Xvfb (virtual_display.py); the process and the display name."""
    try:
        display = virtual_display.VirtualDisplay(log=log)
    except virtual_display.DisplayError as error:
        sys.exit(str(error))
    return display.xvfb, display.name


def run_on_own_display():
    """Starts the script again through run_isolated.py with a display, tray host and bus of
    its own, unless it already runs on one that tool started for it: never on the display it
    was started from."""
    if not os.environ.get("DISPLAY") or os.environ.get(ISOLATED_MARK) != os.environ["DISPLAY"]:
        os.execv(sys.executable, [sys.executable, str(RUN_ISOLATED), "--tray", "--bus", "--",
                                  sys.executable, *sys.argv])


def start_accessibility_bus(log):
    """The accessibility bus on the session bus, its launcher's output in log."""
    return subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"],
                            stdout=log, stderr=subprocess.STDOUT)


# --- the program in a directory of its own -----------------------------------------------


def make_case_dirs(root, *names):
    """The folders a run of the program needs under root: the named ones, a temporary
    directory and a private runtime directory."""
    for d in [*(root / n for n in names), root / "tmp"]:
        d.mkdir(parents=True)
    (root / "runtime").mkdir(mode=0o700)


BOARD_PROGRAM = "tallywick-board"
COMMAND_PROGRAM = "tallywick-command"
# What the window program loads with its first Report window, beside it.
CHART_MODULE = "tallywick-chart.so"


def copy_program(program, directory):
    """A copy of the program in directory, with the window and command programs it starts
    and the chart module beside it, where its timers file and notes then land."""
    copy = directory / "tallywick"
    shutil.copy2(program, copy)
    for companion in (BOARD_PROGRAM, COMMAND_PROGRAM, CHART_MODULE):
        shutil.copy2(os.path.join(os.path.dirname(program), companion), directory / companion)
    return copy


def write_timers(path, lines):
    """A timers file of these lines, filled up with empty rows to the board's ten."""
    lines = list(lines) + [EMPTY_LINE] * (10 - len(lines))
    path.write_bytes("".join(line + "\r\n" for line in lines).encode())


def program_environment(home, runtime=None, tmp=None, also_drop=(), **settings):
    """The environment without the desktop's settings (Qt's, the locale's, the XDG
    directories, the desktop session's) and with the home given, the C locale and
    settings."""
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("QT_", "LC_", "XDG_", "KDE_", "GNOME_", *also_drop))
           and key not in ("LANGUAGE", "DESKTOP_SESSION")}
    env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"), LANG="C.UTF-8")
    if runtime:
        env["XDG_RUNTIME_DIR"] = str(runtime)
    if tmp:
        env["TMPDIR"] = str(tmp)
    env.update(settings)
    return env


# --- cases and a failed run's files ---


def run_cases(cases, start_case, root):
    """Runs each (name, run) of cases on what start_case(name, folder) gives, in a folder of
    its own under root, and stops it after; prints the logs of a case that failed. The names
    of the cases that failed."""
    failed = []
    for name, run_case in cases:
        case_root = root / name.replace(" ", "-")
        case = None
        begun = time.monotonic()
        try:
            case = start_case(name, case_root)
            run_case(case)
            print(f"case {name}: passed in {time.monotonic() - begun:.1f} s", flush=True)
        except StepFailed as error:
            failed.append(name)
            print(f"FAILED: case {name}: {error}", flush=True)
        except Exception:
            failed.append(name)
            print(f"FAILED: case {name} with an error in the test:", flush=True)
            traceback.print_exc()
        finally:
            if case:
                case.stop()
        if name in failed and (case_root / "logs").is_dir():
            for log in sorted((case_root / "logs").iterdir()):
                print(f"--- {log.name} ---\n{log.read_text(errors='replace')}", end="")
    return failed


def exit_with_cases(failed, cases):
    if failed:
        sys.exit(f"{len(failed)} of {len(cases)} cases failed")
    print(f"PASS: {len(cases)} cases")


def clean_up(root, failed, keep, what):
    """Removes root; a run that failed first keeps its files in keep, if given."""
    if failed and keep:
        keep_files(root, keep)
        print(f"{what} are kept in {keep}")
    shutil.rmtree(root, ignore_errors=True)


def kept_files_only(directory, names):
    """What a failed run keeps: its files and logs, not the program, pipes or sockets."""
    return [name for name in names
            if name in ("tallywick", BOARD_PROGRAM, COMMAND_PROGRAM, CHART_MODULE)
            or not (os.path.isdir(os.path.join(directory, name))
                    or os.path.isfile(os.path.join(directory, name)))]


def keep_files(root, target):
    """Copies a failed run's files from root to target, in place of what was there."""
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(root, target, ignore=kept_files_only, ignore_dangling_symlinks=True)
    return target
