# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Before and after: the program's own figures of an earlier build (bench/run.sh --against
REV), measured in the same run beside this build's, each pair side by side."""

import statistics

from table import mb, ms

# A figure taken from a clock or /proc moves between runs; an instruction count does not.
MEASURED_TOLERANCE = 1.05
COUNTED_TOLERANCE = 1.02


def report(table, name, startup_times, memory, watched, cost, cost_before, hidden, ticks,
           storage, storage_before):
    table.section(f"7. Before and after: this build beside {name}, measured in the same run "
                  "(ratio: this build / the earlier one)")
    median = lambda values: statistics.median(values)
    rss = lambda key: median(s["VmRSS"] for s in memory[key])
    figures = [
        ("start-up, ten timers, ten notes", median(startup_times["ten"]),
         median(startup_times["ten@before"]), ms, MEASURED_TOLERANCE),
        ("start-up, empty board", median(startup_times["empty"]),
         median(startup_times["empty@before"]), ms, MEASURED_TOLERANCE),
        ("steady memory, ten timers started by clicks", rss("ten"), rss("ten@before"), mb,
         MEASURED_TOLERANCE),
        ("steady memory, empty board", rss("empty"), rss("empty@before"), mb,
         MEASURED_TOLERANCE),
        ("CPU per hour, ten running, shown (schedstat s/h)", watched["shown"]["sched_per_hour"],
         watched["shown@before"]["sched_per_hour"], "{:.2f}".format, MEASURED_TOLERANCE),
        ("CPU per hour, ten running, hidden by clicks (schedstat s/h)",
         watched["hidden"]["sched_per_hour"], watched["hidden@before"]["sched_per_hour"],
         "{:.2f}".format, MEASURED_TOLERANCE),
        ("instructions per tick hidden in the tray, whole process (clicks)",
         hidden["clicks"]["per_tick"], hidden["clicks@before"]["per_tick"], "{:,.0f}".format,
         COUNTED_TOLERANCE),
        ("instructions per slot tick, window shown", cost["shown"], cost_before["shown"],
         "{:,.0f}".format, COUNTED_TOLERANCE),
        ("instructions per slot tick, window hidden", cost["hidden"], cost_before["hidden"],
         "{:,.0f}".format, COUNTED_TOLERANCE),
        ("instructions per tick, the board's tick alone", cost["board"], cost_before["board"],
         "{:,.0f}".format, COUNTED_TOLERANCE),
        ("save board (TimersFile::save, flushed)", storage["save_board"],
         storage_before["save_board"], ms, MEASURED_TOLERANCE),
        ("load board (TimersFile::load)", storage["load_board"], storage_before["load_board"],
         ms, MEASURED_TOLERANCE),
    ]
    for figure, after, before, form, tolerance in figures:
        ratio = after / before if before else float("inf")
        table.row(figure, form(after), f"before {form(before)}", f"{ratio:.2f}x",
                  f"<= {tolerance:.2f}x before", ratio <= tolerance)
    for phase in ("idle", "loaded"):
        if f"{phase}@before" in ticks:
            after, before = ticks[phase]["lost"], ticks[f"{phase}@before"]["lost"]
            table.row(f"ticks lost in {ticks[phase]['seconds']} s, {phase}", str(after),
                      f"before {before}", "", "no more than before", after <= before)
    table.note(f"targets: at most {MEASURED_TOLERANCE:.2f}x for figures from a clock or /proc "
               f"(their spread between runs), {COUNTED_TOLERANCE:.2f}x for instruction counts")
