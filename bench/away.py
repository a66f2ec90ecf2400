# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""What "Ask after N minutes away" costs while the user works: the program with ten running
timers hidden in the tray, with the option on (one minute) and off, side by side over one
period, while a pointer moves on each display every second as a working user's would. The
desktop tells the program of idle time by events (SYNC alarms), so both should wake alike."""

import os
import subprocess
import threading
import time

from common import BenchError, Display, log, proc_sched_seconds, side_by_side
from program import Launched, ProgramDir, check_still_ticking, start_ten_timers

WAKEUP_TARGET = 1.05  # wake-ups with the option on, of those with it off
CPU_TARGET = 1.10


def wakeups(pid):
    """Context switches of all the program's threads: each is a sleep ended or cut short."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def watch(tools, root, minutes, seconds, results, key, together):
    display = Display()
    program = None
    try:
        directory = ProgramDir(root, "ten", tools.tallywick)
        with open(os.path.join(directory.config, "Tallywick", "Tallywick.conf"), "w") as f:
            f.write(f"[Settings]\nAutoReset=0\nAskFirst=0\nIdleMinutes={minutes}\n")
        program = Launched(tools, display, [directory.executable], directory.path,
                           directory.env())
        start_ten_timers(program, directory, hide=True)
        time.sleep(3)
        together.wait(timeout=300)
        stop_moving = threading.Event()

        def user():
            x = 0
            while not stop_moving.is_set():
                x = 600 - x
                subprocess.run(["xdotool", "mousemove", str(100 + x), "500"], env=display.env(),
                               check=False)
                stop_moving.wait(1.0)
        mover = threading.Thread(target=user)
        mover.start()
        w0, s0, t0 = wakeups(program.pid), proc_sched_seconds(program.pid), time.monotonic()
        time.sleep(seconds)
        w1, s1, t1 = wakeups(program.pid), proc_sched_seconds(program.pid), time.monotonic()
        stop_moving.set()
        mover.join()
        if not program.alive():
            raise BenchError(f"the program with IdleMinutes={minutes} ended during the run")
        check_still_ticking(program, directory, int(seconds))
        results[key] = {"wakeups_per_hour": (w1 - w0) * 3600 / (t1 - t0),
                            "cpu_per_hour": (s1 - s0) * 3600 / (t1 - t0)}
    except threading.BrokenBarrierError:
        raise BenchError("the other away run failed before the period began") from None
    except BaseException:
        together.abort()
        raise
    finally:
        if program:
            program.stop()
        display.close()


def run(tools, root, table, seconds=120, minutes_on=1):
    """Measures both side by side and adds the section to the table; minutes_on 0 runs the
    option off on both sides, to show the noise between two alike runs."""
    log(f"away from the desk: the option on and off, {seconds} s side by side")
    results = {}
    together = threading.Barrier(2)
    side_by_side((watch, tools, root, minutes_on, seconds, results, "on", together),
                 (watch, tools, root, 0, seconds, results, "off", together))

    on, off = results["on"], results["off"]
    table.section(f"Away from the desk: ten running, hidden in the tray, a pointer moving every "
                  f"second, {seconds} s side by side")
    wake_ratio = on["wakeups_per_hour"] / off["wakeups_per_hour"]
    cpu_ratio = on["cpu_per_hour"] / off["cpu_per_hour"]
    label = f"Ask after {minutes_on} minute away" if minutes_on else "option off (A/A)"
    table.row(f"wake-ups per hour, {label}", f"{on['wakeups_per_hour']:,.0f}",
              f"option off {off['wakeups_per_hour']:,.0f}", f"{wake_ratio:.3f}x",
              f"<= {WAKEUP_TARGET:.2f}x option off", wake_ratio <= WAKEUP_TARGET)
    table.row(f"CPU per hour (schedstat), {label}",
              f"{on['cpu_per_hour']:.2f} s/h", f"option off {off['cpu_per_hour']:.2f} s/h",
              f"{cpu_ratio:.3f}x", f"<= {CPU_TARGET:.2f}x option off", cpu_ratio <= CPU_TARGET)
    table.note("wake-ups: voluntary and involuntary context switches of all threads "
               "(/proc/PID/task/*/status)")
