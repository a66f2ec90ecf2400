#!/usr/bin/env python3
"""Tallywick's benchmarks, measured from outside the program and with small in-process drivers.

Run through bench/run.sh, which builds the programs first. Every figure is measured in this run
beside its reference (a bare Qt window, plain file copies, a peer program), on private Xvfb
displays with a tray host, and printed in one table with its target.
"""

import argparse
import concurrent.futures
import datetime
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SCREEN = (1280, 800)
SLOTS = 10
CLK_TCK = os.sysconf("SC_CLK_TCK")
PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024

# Places inside the main window's client area, in pixels (1 pixel = 15 twips).
START_BUTTON = (472 + 32, 88 + 12)  # Command2 of row 0; row i is 32 pixels lower
SAVE_BUTTON = (456 + 36, 416 + 12)  # Command5, "Save Timers"
HIDE_BUTTON = (536 + 28, 416 + 12)  # Command6, "Hide"


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", file=sys.stderr, flush=True)


class BenchError(Exception):
    pass


# --- Displays -------------------------------------------------------------------------------


class Display:
    """A private Xvfb display, with trayer as the tray host unless tray is False."""

    def __init__(self, tray=True):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise BenchError("Xvfb did not start")
        self.name = f":{number}"
        self.trayer = None
        if tray:
            self.start_trayer()

    def start_trayer(self):
        # On a busy machine trayer can be slow to come up, or leave: give it a few chances.
        for _ in range(3):
            self.trayer = subprocess.Popen(
                ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                 "--width", "200", "--height", "32", "--transparent", "false"],
                env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 20
            while self.trayer.poll() is None and time.monotonic() < deadline:
                if '"panel"' in self.tree():
                    return
                time.sleep(0.05)
            if self.trayer.poll() is None:
                self.trayer.kill()
                self.trayer.wait()
        self.close()
        raise BenchError(f"trayer did not start on {self.name}")

    def env(self, extra=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "DBUS_"))}
        env["DISPLAY"] = self.name
        env["LANG"] = "C.UTF-8"
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra or {})
        return env

    def tree(self):
        result = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env(),
                                capture_output=True, text=True)
        return result.stdout

    def click(self, x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=self.env(),
                       check=True)

    def map_state(self, window):
        result = subprocess.run(["xwininfo", "-id", str(window)], env=self.env(),
                                capture_output=True, text=True)
        match = re.search(r"Map State: (\w+)", result.stdout)
        return match.group(1) if match else "?"

    def close(self):
        for process in (self.trayer, self.xvfb):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


# --- Program directories --------------------------------------------------------------------

TEN_TITLES = ["Report", "Client call", "Code review", "Planning", "Email", "Support",
              "Design", "Testing", "Meeting", "Travel"]


def timers_file_text(date="14 Mar 2011"):
    # Ten timers at zero, stopped, never started: title, hours, minutes, seconds, 0, date,
    # start time, stop time.
    return "".join(f"{title}||0||0||0||0||{date}||0||0\r\n" for title in TEN_TITLES)


def note_text(slot):
    return "".join(f"Slot {slot}, line {line}: called back, agreed the next steps.\r\n"
                   for line in range(12))


class ProgramDir:
    """A directory holding a copy of an executable and the files it reads at start-up.

    kind "empty": no files (an empty board); "ten": ten timers and ten notes, with the two
    options stored; "floor" and "peer": nothing of ours. Settings and runtime files go below
    the directory, never to the user's own.
    """

    def __init__(self, root, kind, executable=None):
        self.kind = kind
        self.path = tempfile.mkdtemp(prefix=f"{kind}-", dir=root)
        self.executable = None
        if executable:
            self.executable = os.path.join(self.path, os.path.basename(executable))
            shutil.copy2(executable, self.executable)
        self.runtime = os.path.join(self.path, "runtime")
        self.config = os.path.join(self.path, "config")
        self.reset()

    def reset(self):
        keep = {os.path.basename(self.executable or ""), "runtime"}
        for name in os.listdir(self.path):
            if name in keep:
                continue
            full = os.path.join(self.path, name)
            shutil.rmtree(full) if os.path.isdir(full) else os.remove(full)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        os.makedirs(self.config, exist_ok=True)
        if self.kind == "ten":
            with open(os.path.join(self.path, "Tallywick.txt"), "w", newline="") as f:
                f.write(timers_file_text())
            for slot in range(SLOTS):
                with open(os.path.join(self.path, f"{slot}.txt"), "w", newline="") as f:
                    f.write(note_text(slot))
            os.makedirs(os.path.join(self.config, "Tallywick"), exist_ok=True)
            with open(os.path.join(self.config, "Tallywick", "Tallywick.conf"), "w") as f:
                f.write("[Settings]\nAutoReset=0\nAskFirst=0\n")

    def env(self):
        return {"XDG_CONFIG_HOME": self.config, "XDG_RUNTIME_DIR": self.runtime,
                "XDG_DATA_HOME": os.path.join(self.path, "data"),
                "XDG_CACHE_HOME": os.path.join(self.path, "cache")}

    def timers_lines(self):
        try:
            with open(os.path.join(self.path, "Tallywick.txt"), newline="") as f:
                return f.read().split("\r\n")[:SLOTS]
        except OSError:
            return []


# --- Processes ------------------------------------------------------------------------------


def proc_status(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM", "RssAnon", "RssFile", "RssShmem"):
                values[key] = int(rest.split()[0])
    return values


def proc_cpu_seconds(pid):
    """User + system time of all threads, from /proc/PID/stat (clock ticks)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def proc_sched_seconds(pid):
    """Time on the CPU of all threads, from /proc/PID/task/*/schedstat (nanoseconds)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total / 1e9


class Launched:
    """A program started by bench_launch, which reports when its first window was mapped."""

    def __init__(self, tools, display, argv, cwd, env, min_size=(100, 100)):
        self.display = display
        self.process = subprocess.Popen(
            [tools.launch, "--min-size", str(min_size[0]), str(min_size[1]), "--", *argv],
            cwd=cwd, env=display.env(env), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True)
        first = self.process.stdout.readline().split()
        if len(first) != 2 or first[0] != "pid":
            self.process.wait()
            raise BenchError(f"bench_launch could not start {argv[0]}")
        self.pid = int(first[1])
        second = self.process.stdout.readline().split()
        self.mapped_at = time.monotonic()
        if not second or second[0] != "mapped":
            self.stop()
            raise BenchError(f"{argv[0]} showed no window: {' '.join(second) or 'no answer'}")
        self.startup_ms = float(second[1])
        self.window = int(second[2])
        self.x, self.y = int(second[3]), int(second[4])
        self.size = (int(second[5]), int(second[6]))

    def click_client(self, x, y):
        self.display.click(self.x + x, self.y + y)

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.process.poll() is None:
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                os.kill(self.pid, signal.SIGKILL)
                self.process.wait()


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise BenchError(f"timed out waiting for {what}")
        time.sleep(0.02)


def start_ten_timers(program, directory, hide=False):
    """Clicks the ten Start Timer buttons, then Save Timers (or Hide, which saves too), and
    checks in the saved timers file that every slot was started."""
    for slot in range(SLOTS):
        program.click_client(START_BUTTON[0], START_BUTTON[1] + 32 * slot)
        time.sleep(0.03)
    before = directory.timers_lines()
    button = HIDE_BUTTON if hide else SAVE_BUTTON
    program.click_client(*button)

    def all_started():
        lines = directory.timers_lines()
        if lines == before or len(lines) < SLOTS:
            return False
        return all(line.split("||")[6] != "0" for line in lines)

    wait_for(all_started, 5, "the ten timers to be started and saved")
    if hide:
        wait_for(lambda: program.display.map_state(program.window) != "IsViewable", 5,
                 "the window to hide in the tray")


def elapsed_seconds(line):
    fields = line.split("||")
    return int(fields[1]) * 3600 + int(fields[2]) * 60 + int(fields[3])


def check_still_ticking(program, directory, at_least):
    """After a run: brings the window back from the tray if it is hidden (a click on the
    program's icon), clicks Save Timers and checks that every slot counted at least
    `at_least` seconds, so the figures were taken with ten timers running throughout."""
    display = program.display
    if display.map_state(program.window) != "IsViewable":
        windows = re.findall(r'"Tallywick": \("tallywick" "Tallywick"\)\s+(\d+)x(\d+)'
                             r'\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)', display.tree())
        icons = [[int(v) for v in w] for w in windows if int(w[0]) < 100]
        if not icons:
            raise BenchError("found no tray icon to bring the window back")
        width, height, x, y = icons[0]
        display.click(x + width // 2, y + height // 2)
        wait_for(lambda: display.map_state(program.window) == "IsViewable", 5,
                 "the window to come back from the tray")
        time.sleep(0.2)
    before = directory.timers_lines()
    program.click_client(*SAVE_BUTTON)
    wait_for(lambda: directory.timers_lines() != before, 5, "the timers to be saved")
    counted = [elapsed_seconds(line) for line in directory.timers_lines()]
    if len(counted) < SLOTS or min(counted) < at_least:
        raise BenchError(f"not every timer ran through the run: counted {counted} seconds, "
                         f"expected at least {at_least}")


# --- Tools and configurations ---------------------------------------------------------------


class Tools:
    def __init__(self, build_dir):
        self.build_dir = os.path.abspath(build_dir)
        bench = os.path.join(self.build_dir, "bench")
        self.tallywick = os.path.join(self.build_dir, "app", "tallywick")
        self.launch = os.path.join(bench, "bench_launch")
        self.floor = os.path.join(bench, "bench_floor")
        self.floor_linked = os.path.join(bench, "bench_floor_linked")
        self.burn = os.path.join(bench, "bench_burn")
        self.storage = os.path.join(bench, "bench_storage")
        self.tick_accuracy = os.path.join(bench, "bench_tick_accuracy")
        self.tick_cost = os.path.join(bench, "bench_tick_cost")
        for path in (self.tallywick, self.launch, self.floor, self.floor_linked, self.burn, self.storage,
                     self.tick_accuracy, self.tick_cost):
            if not os.access(path, os.X_OK):
                raise BenchError(f"missing {path}: build with bench/run.sh")


class Config:
    """One thing to start and time: the floor (kind "floor", or a diagnostic variant of it,
    "diagnostic"), our program on a board ("empty", "ten"), or a peer ("peer")."""

    def __init__(self, key, label, tools, root, kind, memory_label=None, floor_args=(),
                 floor=None):
        self.key = key
        self.label = label
        self.memory_label = memory_label or label
        self.kind = kind
        self.args = list(floor_args)
        if kind in ("floor", "diagnostic"):
            self.dir = ProgramDir(root, "floor", floor or tools.floor)
        elif kind == "peer":
            self.dir = ProgramDir(root, "peer")
        else:
            self.dir = ProgramDir(root, kind, tools.tallywick)
        self.bus = None

    def argv(self):
        if self.kind == "peer":
            return ["ktimetracker"]
        return [self.dir.executable, *self.args]

    def env(self):
        env = self.dir.env()
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        return env

    def launch(self, tools, display):
        self.dir.reset()
        if self.kind == "peer":
            os.makedirs(os.path.join(self.dir.path, "home"), exist_ok=True)
        env = self.env()
        if self.kind == "peer":
            env["HOME"] = os.path.join(self.dir.path, "home")
        return Launched(tools, display, self.argv(), self.dir.path, env)


class SessionBus:
    """A private D-Bus session bus for the peer, which leaves at once without one."""

    def __init__(self):
        result = subprocess.run(
            ["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
            capture_output=True, text=True, check=True)
        lines = result.stdout.split()
        self.address, self.pid = lines[0], int(lines[1])

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass


# --- Measurements ---------------------------------------------------------------------------


def measure_startup(tools, display, configs, runs):
    """Median exec-to-mapped time, the configurations interleaved, one discarded warm-up."""
    times = {c.key: [] for c in configs}
    for round_ in range(runs + 1):
        order = configs[round_ % len(configs):] + configs[:round_ % len(configs)]
        for config in order:
            program = config.launch(tools, display)
            program.stop()
            if round_ > 0:
                times[config.key].append(program.startup_ms)
            time.sleep(0.1)
    return times


def measure_memory(tools, configs, rounds, settle):
    """VmHWM and VmRSS `settle` seconds after the window was mapped; each configuration on its
    own display, all of a round side by side. "ten" has its ten timers started by clicks."""
    samples = {c.key: [] for c in configs}
    displays = [Display() for _ in configs]
    try:
        for _ in range(rounds):
            def one(pair):
                config, display = pair
                program = config.launch(tools, display)
                try:
                    if config.kind == "ten":
                        start_ten_timers(program, config.dir)
                    time.sleep(max(0.0, program.mapped_at + settle - time.monotonic()))
                    return config.key, proc_status(program.pid)
                finally:
                    program.stop()

            with concurrent.futures.ThreadPoolExecutor(len(configs)) as pool:
                for key, status in pool.map(one, zip(configs, displays)):
                    samples[key].append(status)
    finally:
        for display in displays:
            display.close()
    return samples


def slope_per_second(samples):
    """Least-squares slope of (seconds, kB) samples."""
    n = len(samples)
    mean_t = sum(t for t, _ in samples) / n
    mean_v = sum(v for _, v in samples) / n
    var = sum((t - mean_t) ** 2 for t, _ in samples)
    return sum((t - mean_t) * (v - mean_v) for t, v in samples) / var if var else 0.0


def watch_running(tools, config, hide, seconds, settle, results, key):
    """Our program with ten running timers (shown, or hidden in the tray), or the floor: CPU
    time and resident size over `seconds`, after `settle` seconds."""
    display = Display()
    try:
        program = config.launch(tools, display)
        try:
            if config.kind == "ten":
                start_ten_timers(program, config.dir, hide=hide)
            time.sleep(settle)
            cpu0, sched0, t0 = proc_cpu_seconds(program.pid), proc_sched_seconds(program.pid), \
                time.monotonic()
            rss = []
            while time.monotonic() < t0 + seconds:
                rss.append((time.monotonic() - t0, proc_status(program.pid)["VmRSS"]))
                time.sleep(min(1.0, max(0.0, t0 + seconds - time.monotonic())))
            cpu1, sched1, t1 = proc_cpu_seconds(program.pid), proc_sched_seconds(program.pid), \
                time.monotonic()
            rss.append((t1 - t0, proc_status(program.pid)["VmRSS"]))
            if not program.alive():
                raise BenchError(f"{config.label} ended during the run")
            if hide and display.map_state(program.window) == "IsViewable":
                raise BenchError("the window came back from the tray during the run")
            if config.kind == "ten":
                check_still_ticking(program, config.dir, int(seconds))
            elapsed = t1 - t0
            results[key] = {
                "elapsed": elapsed,
                "cpu_per_hour": (cpu1 - cpu0) * 3600 / elapsed,
                "sched_per_hour": (sched1 - sched0) * 3600 / elapsed,
                "rss": rss,
                "growth_10min_kb": slope_per_second(rss) * 600,
                "rss_first": rss[0][1],
                "rss_last": rss[-1][1],
            }
        finally:
            program.stop()
    finally:
        display.close()


def parse_pairs(text):
    values = {}
    for line in text.splitlines():
        parts = line.split()
        if parts:
            values[parts[0]] = parts[1:]
    return values


def run_tick_accuracy(tools, root, seconds, results, key):
    """The in-process driver: ten slots of a shown main window on its own display."""
    directory = ProgramDir(root, "ten")
    display = Display()
    try:
        result = subprocess.run([tools.tick_accuracy, directory.path, str(seconds)],
                                env=display.env(directory.env()), capture_output=True,
                                text=True, timeout=seconds + 120)
        if result.returncode != 0:
            raise BenchError(f"bench_tick_accuracy failed: {result.stderr.strip()}")
        values = parse_pairs(result.stdout)
        results[key] = {
            "seconds": int(values["seconds"][0]),
            "counted": [int(v) for v in values["counted"]],
            "lost": int(values["lost"][0]),
            "late_median": float(values["late_ms_median"][0]),
            "late_p99": float(values["late_ms_p99"][0]),
            "late_max": float(values["late_ms_max"][0]),
        }
    finally:
        display.close()


def run_tick_cost(tools, root, results, ticks):
    """Instructions per tick under callgrind, offscreen; deterministic, so load does not
    matter."""
    directory = ProgramDir(root, "ten")
    for mode, function, count in (("board", "bench_ticks_board", ticks * 10),
                                  ("shown", "bench_ticks_window", ticks),
                                  ("hidden", "bench_ticks_window", ticks)):
        out = os.path.join(directory.path, f"callgrind.{mode}")
        env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        env.update(directory.env())
        env.update({"QT_QPA_PLATFORM": "offscreen", "LANG": "C.UTF-8"})
        result = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--toggle-collect={function}",
             f"--callgrind-out-file={out}", tools.tick_cost, directory.path, mode, str(count)],
            env=env, capture_output=True, text=True, timeout=900)
        if result.returncode != 0:
            raise BenchError(f"callgrind of bench_tick_cost {mode} failed: "
                             f"{result.stderr.strip()[-400:]}")
        instructions = None
        with open(out) as f:
            for line in f:
                if line.startswith(("summary:", "totals:")):
                    instructions = int(line.split()[1])
                    break
        if instructions is None:
            raise BenchError(f"no instruction count in {out}")
        results[mode] = instructions / count


def run_storage(tools, root, runs):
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


# --- The table ------------------------------------------------------------------------------


class Table:
    def __init__(self):
        self.rows = []

    def section(self, title):
        self.rows.append(("section", title))

    def row(self, figure, measured, reference="", ratio="", target="", met=None):
        mark = "" if met is None else ("yes" if met else "NO")
        self.rows.append(("row", (figure, measured, reference, ratio, target, mark)))

    def note(self, text):
        self.rows.append(("note", text))

    def render(self):
        header = ("Figure", "Measured", "Reference", "Ratio", "Target", "Met")
        cells = [r[1] for r in self.rows if r[0] == "row"] + [header]
        widths = [max(len(c[i]) for c in cells) for i in range(len(header))]
        line = lambda c: "  ".join(c[i].ljust(widths[i]) for i in range(len(c))).rstrip()
        out = [line(header), "  ".join("-" * w for w in widths)]
        for kind, value in self.rows:
            if kind == "section":
                out.append("")
                out.append(value)
            elif kind == "note":
                out.append("    " + value)
            else:
                out.append(line(value))
        return "\n".join(out)


def ms(value):
    if value < 1:
        return f"{value * 1000:.0f} us"
    return f"{value:.2f} ms" if value < 10 else f"{value:.1f} ms"


def mb(kb):
    return f"{kb / 1024:.1f} MB"


def spread(values):
    ordered = sorted(values)
    q = lambda p: ordered[round(p * (len(ordered) - 1))]
    return f"{q(0.1):.0f}-{q(0.9):.0f}"


def build_table(args, startup, memory, watched, ticks, cost, storage, configs):
    table = Table()
    ours = [c for c in configs if c.kind in ("empty", "ten")]
    diagnostics = [c for c in configs if c.kind == "diagnostic"]
    peers = [c for c in configs if c.kind == "peer"]

    floor_start = statistics.median(startup["floor"])
    table.section(f"1. Start-up: exec to main window first mapped, median of {args.startup_runs} "
                  "interleaved runs (p10-p90 ms)")
    table.row("floor: bare Qt Widgets window 668x444",
              f"{ms(floor_start)} ({spread(startup['floor'])})")
    for config in diagnostics + ours + peers:
        value = statistics.median(startup[config.key])
        ratio = value / floor_start
        judged = config.kind in ("empty", "ten")
        table.row(config.label, f"{ms(value)} ({spread(startup[config.key])})",
                  f"floor {ms(floor_start)}", f"{ratio:.2f}x",
                  "<= 1.15x floor" if judged else "", ratio <= 1.15 if judged else None)
        if judged:
            parts = [f"{value / statistics.median(startup[d.key]):.2f}x {d.key}"
                     for d in diagnostics]
            table.note("against the diagnostic floors: " + ", ".join(parts))

    table.section(f"2. Memory: {args.memory_rounds} runs each side by side, median; peak = VmHWM,"
                  f" steady = VmRSS {args.settle:.0f} s after mapped")
    floor_mem = memory["floor"]
    median_of = lambda key, field: statistics.median(s[field] for s in memory[key])
    floor_hwm = median_of("floor", "VmHWM")
    floor_rss = median_of("floor", "VmRSS")
    table.row("floor: peak / steady", f"{mb(floor_hwm)} / {mb(floor_rss)}")
    table.note(f"anonymous {mb(median_of('floor', 'RssAnon'))}, mapped files "
               f"{mb(median_of('floor', 'RssFile'))}, shared {mb(median_of('floor', 'RssShmem'))}")
    for config in diagnostics + ours + peers:
        hwm = median_of(config.key, "VmHWM")
        rss = median_of(config.key, "VmRSS")
        judged = config.kind in ("empty", "ten")
        label = config.memory_label
        if not judged:
            table.row(f"{label}: peak / steady", f"{mb(hwm)} / {mb(rss)}",
                      f"floor {mb(floor_hwm)} / {mb(floor_rss)}",
                      f"{hwm / floor_hwm:.2f}x / {rss / floor_rss:.2f}x")
        else:
            table.row(f"{label}: peak", mb(hwm), f"floor {mb(floor_hwm)}",
                      f"{hwm / floor_hwm:.2f}x")
            table.row(f"{label}: steady", mb(rss), f"floor {mb(floor_rss)}",
                      f"{rss / floor_rss:.2f}x", "<= 1.15x floor", rss / floor_rss <= 1.15)
            parts = [f"{rss / median_of(d.key, 'VmRSS'):.2f}x {d.key}" for d in diagnostics]
            table.note(f"anonymous {mb(median_of(config.key, 'RssAnon'))}, mapped files "
                       f"{mb(median_of(config.key, 'RssFile'))}; steady against the diagnostic "
                       "floors: " + ", ".join(parts))
    floor_growth = watched["floor"]["growth_10min_kb"]
    for key, label in (("shown", "ten running, window shown"),
                       ("hidden", "ten running, hidden in the tray")):
        w = watched[key]
        growth = w["growth_10min_kb"]
        table.row(f"RSS growth, {label}, to 10 min",
                  f"{growth:+.0f} kB ({w['rss_first']}->{w['rss_last']} kB in {w['elapsed']:.0f} s)",
                  f"floor {floor_growth:+.0f} kB", "", f"no growth (< {args.growth_tolerance} kB)",
                  growth < args.growth_tolerance)

    table.section("3. Tick accuracy: ten running slots of a shown main window (in-process driver "
                  "linking the program's windows, on Xvfb)")
    for key, label, target, limit in (("idle", "idle", "0", 0.0),
                                      ("loaded", f"every core busy ({os.cpu_count()} busy threads)",
                                       "<= 1", 1.0)):
        t = ticks[key]
        slot_hours = SLOTS * t["seconds"] / 3600
        per_hour = t["lost"] / slot_hours
        table.row(f"ticks lost per hour per slot, {label}",
                  f"{per_hour:.2f} ({t['lost']} of {SLOTS * t['seconds']} in {t['seconds']} s)",
                  f"resolution {1 / slot_hours:.1f}/h", "", target, per_hour <= limit)
        table.note(f"lateness behind the one-second grid: median {t['late_median']:.2f} ms, "
                   f"p99 {t['late_p99']:.2f} ms, max {t['late_max']:.2f} ms (lost only past "
                   "1000 ms)")

    table.section(f"4. Cost of ticking: the program with ten timers started by clicks, "
                  f"CPU over {args.cpu_seconds} s scaled to an hour")
    resolution = 3600 / CLK_TCK / args.cpu_seconds
    for key, label, limited in (("shown", "window shown", False),
                                ("hidden", "hidden in the tray", True)):
        w = watched[key]
        table.row(f"CPU per hour, ten running, {label}",
                  f"{w['cpu_per_hour']:.2f} s/h (schedstat {w['sched_per_hour']:.2f})",
                  f"resolution {resolution:.2f} s/h", "", "< 2 s/h" if limited else "",
                  w["cpu_per_hour"] < 2 if limited else None)
    for key, label in (("floor", "CPU per hour, floor (idle window)"),
                       ("timers", "diag: floor + tray, ten empty 1 s timers, hidden")):
        table.row(label, f"{watched[key]['cpu_per_hour']:.2f} s/h "
                         f"(schedstat {watched[key]['sched_per_hour']:.2f})")
    table.row("instructions per tick: tick, row update, repaint (shown)",
              f"{cost['shown']:,.0f}", f"tick alone {cost['board']:,.0f}",
              f"{cost['shown'] / cost['board']:.0f}x")
    table.row("instructions per tick: tick, row update (hidden)", f"{cost['hidden']:,.0f}",
              f"tick alone {cost['board']:,.0f}", f"{cost['hidden'] / cost['board']:.0f}x")
    table.note("callgrind (valgrind) on bench_tick_cost: Form1 with ten rows, offscreen, "
               f"{args.cost_ticks} ticks after a warm-up")

    table.section(f"5. Save and load: a full board (ten timers, {storage['bytes_board']} bytes) "
                  f"and ten notes ({storage['bytes_notes']} bytes), median of {args.storage_runs}, "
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
    return table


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
    parser.add_argument("--cost-ticks", type=int, default=600,
                        help="ticks counted by callgrind with the window (600)")
    parser.add_argument("--peers", action="store_true",
                        help="also measure ktimetracker's start-up and memory")
    args = parser.parse_args()
    if args.startup_runs < 10:
        parser.error("--startup-runs must be at least 10")

    began = time.monotonic()
    tools = Tools(args.build_dir)
    root = tempfile.mkdtemp(prefix="run-", dir=tools.build_dir)
    bus = None
    try:
        configs = [Config("floor", "floor", tools, root, "floor"),
                   Config("floor+text", "diag: floor + one label (loads fonts)",
                          tools, root, "diagnostic", floor_args=["text"]),
                   Config("floor+all", "diag: floor + label, tray icon, program's Qt libs",
                          tools, root, "diagnostic", floor_args=["text", "tray"],
                          floor=tools.floor_linked),
                   Config("empty", "Tallywick, empty board", tools, root, "empty"),
                   Config("ten", "Tallywick, ten timers, ten notes", tools, root, "ten",
                          "Tallywick, ten timers started by clicks")]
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
            startup = measure_startup(tools, display, configs, args.startup_runs)
        finally:
            display.close()

        log("memory")
        memory = measure_memory(tools, configs, args.memory_rounds, args.settle)

        log("save and load")
        storage = run_storage(tools, root, args.storage_runs)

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

        ten_shown = Config("ten", "ten shown", tools, root, "ten")
        ten_hidden = Config("ten", "ten hidden", tools, root, "ten")
        floor = Config("floor", "floor", tools, root, "floor")
        timers = Config("floor+timers", "timers", tools, root, "diagnostic",
                        floor_args=["timers", "tray"])
        threads = [guarded(watch_running, tools, ten_shown, False, args.cpu_seconds, 3.0,
                           watched, "shown"),
                   guarded(watch_running, tools, ten_hidden, True, args.cpu_seconds, 3.0,
                           watched, "hidden"),
                   guarded(watch_running, tools, floor, False, args.cpu_seconds, 3.0, watched,
                           "floor"),
                   guarded(watch_running, tools, timers, False, args.cpu_seconds, 3.0, watched,
                           "timers"),
                   guarded(run_tick_accuracy, tools, root, args.tick_seconds, ticks, "idle")]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if errors:
            raise errors[0]

        log(f"loaded: tick accuracy over {args.tick_seconds} s with every core busy; "
            "callgrind meanwhile")
        burner = subprocess.Popen([tools.burn, str(args.tick_seconds + 600)],
                                  stdout=subprocess.DEVNULL)
        cost = {}
        try:
            time.sleep(1)
            threads = [guarded(run_tick_accuracy, tools, root, args.tick_seconds, ticks,
                               "loaded"),
                       guarded(run_tick_cost, tools, root, cost, args.cost_ticks)]
            for t in threads:
                t.start()
            threads[0].join()
        finally:
            burner.terminate()
            burner.wait()
        threads[1].join()
        if errors:
            raise errors[0]

        table = build_table(args, startup, memory, watched, ticks, cost, storage, configs)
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
          f"{SCREEN[0]}x{SCREEN[1]}x24 with trayer, LANG=C.UTF-8; took "
          f"{(time.monotonic() - began) / 60:.1f} min")
    print()
    print(table.render())


if __name__ == "__main__":
    try:
        main()
    except BenchError as error:
        print(f"bench: {error}", file=sys.stderr)
        sys.exit(1)
