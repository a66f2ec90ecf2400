#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""The README opens with its two set-up commands, its table of contents lists every section
under the section's own heading, and every link inside it leads somewhere.

A heading renamed or added without the contents, a link to a section that moved, or a picture
that is not in the tree leaves a newcomer at a dead end; this finds them all at once.
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
HEADING = re.compile(r"^(#{2,3}) (.+?)\s*$")
LINK = re.compile(r"\[([^\]]+)\]\(([^)\s]+)\)")
SET_UP = ("scripts/run.sh", "scripts/test.sh")


def anchor_of(heading):
    # The anchor a Markdown renderer (GitHub, GitLab) gives a heading: lower case, nothing but
    # letters, digits, spaces, hyphens and underscores, each space a hyphen.
    text = re.sub(r"[^\w\- ]", "", heading.lower())
    return text.replace(" ", "-")


def outside_code(lines):
    fenced = False
    for line in lines:
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced and not line.startswith("    "):
            yield line


def problems_of(text, exists):
    lines = text.split("\n")
    problems = []
    first_heading = next((i for i, l in enumerate(lines) if l.startswith("## ")), len(lines))
    opening = "\n".join(lines[:first_heading])
    for command in SET_UP:
        if command not in opening:
            problems.append(f"`{command}` is not among the lines before the first section")

    headings = []
    contents_links = []
    in_contents = False
    for line in outside_code(lines):
        match = HEADING.match(line)
        if match:
            in_contents = match[2] == "Contents"
            if not in_contents:
                headings.append(match[2])
            continue
        if in_contents:
            contents_links += LINK.findall(line)
    anchors = {anchor_of(h): h for h in headings}

    if not contents_links:
        problems.append("there is no '## Contents' section with links")
    listed = {target[1:]: name for name, target in contents_links if target.startswith("#")}
    for heading in headings:
        if listed.get(anchor_of(heading)) != heading:
            problems.append(f"the section '{heading}' is not in the contents under its own name")

    for name, target in LINK.findall("\n".join(outside_code(lines))):
        if target.startswith("#"):
            if target[1:] not in anchors:
                problems.append(f"the link [{name}]({target}) leads to no heading")
        elif not re.match(r"^[a-z]+:", target) and not exists(target.split("#")[0]):
            problems.append(f"the link [{name}]({target}) names a file that is not in the tree")
    return problems


def self_check():
    # The check itself must be able to fail: each kind of dead end is reported.
    made_up = "\n".join([
        "# Program", "", "    scripts/run.sh", "",
        "## Contents", "", "- [Usage](#usage)", "- [Gone](#gone)", "",
        "## Usage", "", "See [the fields](#fields) and ![a picture](missing.png).", "",
        "## Files", "",
    ])
    found = problems_of(made_up, lambda path: False)
    expected = ("scripts/test.sh", "'Files' is not in the contents", "(#gone)", "(#fields)",
                "missing.png")
    unseen = [e for e in expected if not any(e in p for p in found)]
    if unseen or len(found) != len(expected):
        print(f"the check does not see what is wrong in a made-up README: {found}")
        return False
    return True


def main():
    if not self_check():
        return 1
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    problems = problems_of(readme, lambda path: (ROOT / path).is_file())
    for problem in problems:
        print(f"README.md: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
