# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""The one table every figure is printed in, and its number formats."""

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
