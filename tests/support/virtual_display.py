# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""A private X display for a test or a measurement: Xvfb on a display number it picks itself
(-displayfd, so any number of them run side by side), with trayer as the tray host when
asked. Nothing here looks at the DISPLAY this process inherited.

The tests' drivers and the benchmarks import it by name from this folder; run_isolated.py
starts one for a test command.
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

SCREEN = (1280, 800)
# Where trayer puts its panel: the top right corner, as the tests and benchmarks expect.
TRAY_PANEL = {"edge": "top", "align": "right", "width": 200, "height": 32}

_PR_SET_PDEATHSIG = 1


class DisplayError(Exception):
    pass


def end_with_parent():
    """In the child before exec: a server left behind by a killed test would keep running
    for ever, so it gets SIGTERM when the process that started it ends."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


class VirtualDisplay:
    """Xvfb (and trayer with tray=True) until stop(); usable as a context manager.
    name is the display (":N"); env() the environment of a client of it."""

    def __init__(self, size=SCREEN, tray=False, panel=TRAY_PANEL, log=None, server_args=(),
                 timeout=20):
        if not shutil.which("Xvfb"):
            raise DisplayError("Xvfb is not installed (Debian package xvfb)")
        self.trayer = None
        self._log = log if log is not None else tempfile.TemporaryFile()
        read_end, write_end = os.pipe()
        # -noreset: by default the server starts itself anew whenever its last client leaves
        # (between two cases of a test, say), and a client connecting meanwhile is refused.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size[0]}x{size[1]}x24",
             "-nolisten", "tcp", "-noreset", *server_args],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=self._log, preexec_fn=end_with_parent)
        os.close(write_end)
        # The number comes with a newline once the server accepts connections; end of file
        # if it failed.
        number = b""
        deadline = time.monotonic() + timeout
        try:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                ready, _, _ = select.select([read_end], [], [], 0.2)
                if ready:
                    chunk = os.read(read_end, 16)
                    if not chunk:
                        break
                    number += chunk
        finally:
            os.close(read_end)
        if not number.strip().isdigit():
            self.stop()
            raise DisplayError(f"Xvfb did not start{self._log_tail()}")
        self.name = f":{number.strip().decode()}"
        if tray:
            self._start_trayer(panel, timeout)

    def _log_tail(self):
        try:
            self._log.flush()
            self._log.seek(0)
            lines = self._log.read().decode(errors="replace").strip().splitlines()
        except (OSError, AttributeError, ValueError):
            return ""
        return ": " + " / ".join(lines[-3:]) if lines else ""

    def _start_trayer(self, panel, timeout):
        if not shutil.which("trayer"):
            self.stop()
            raise DisplayError("trayer is not installed (Debian package trayer)")
        # On a busy machine trayer can be slow to come up, or leave: give it a few chances.
        for _ in range(3):
            self.trayer = subprocess.Popen(
                ["trayer", "--edge", panel["edge"], "--align", panel["align"],
                 "--widthtype", "pixel", "--width", str(panel["width"]),
                 "--height", str(panel["height"]), "--transparent", "false"],
                env=self.env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, preexec_fn=end_with_parent)
            deadline = time.monotonic() + timeout
            while self.trayer.poll() is None and time.monotonic() < deadline:
                if '"panel"' in self.tree():
                    return
                time.sleep(0.05)
            end_process(self.trayer)
        self.stop()
        raise DisplayError(f"trayer did not start on the private display {self.name}")

    def env(self, base=None, **settings):
        """base (default: this process's environment) with DISPLAY set to this display and
        no Wayland display, then the settings given."""
        env = dict(os.environ if base is None else base)
        env.pop("WAYLAND_DISPLAY", None)
        env["DISPLAY"] = self.name
        env.update(settings)
        return env

    def tree(self):
        """The window tree as xwininfo lists it; empty when it could not be read."""
        try:
            result = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env(),
                                    capture_output=True, text=True, timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            return ""
        return result.stdout

    def stop(self):
        for process in (self.trayer, self.xvfb):
            if process:
                end_process(process)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


def end_process(process, grace=5):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
