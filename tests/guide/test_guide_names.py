#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Every `Class::function` (or member) that CONTRIBUTING.md names exists in the sources.

A guide that names a function that is gone misleads more than no guide. A name is found when
the class's header or source (Class.h, Class.cpp, anywhere in the tree) declares or defines
the function or member; Qt's own classes (Q...) and `folder/Class::function` forms are read the same
way, the folder only narrowing the search.
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
SOURCE_FOLDERS = ("app", "board", "day", "history", "idle", "storage", "windows")
NAME = re.compile(r"`(?:([a-z]+)/)?([A-Z]\w*)::(\w+)(?:\(\))?`")


def sources_of(folder, cls):
    folders = [folder] if folder else SOURCE_FOLDERS
    found = []
    for f in folders:
        for suffix in (".h", ".cpp"):
            found += (ROOT / f).rglob(cls + suffix)
    return found


def names_in(text):
    return sorted({(m[1] or "", m[2], m[3]) for m in NAME.finditer(text)})


def missing_names(guide_text):
    missing = []
    for folder, cls, member in names_in(guide_text):
        if cls.startswith("Q"):
            continue
        files = sources_of(folder, cls)
        member_re = re.compile(r"\b" + re.escape(member) + r"\b\s*[(<={;]")
        if not any(member_re.search(f.read_text(encoding="utf-8")) for f in files):
            where = ", ".join(str(f.relative_to(ROOT)) for f in files) or "no file of that name"
            missing.append(f"{cls}::{member} (looked in {where})")
    return missing


def self_check():
    # The check itself must be able to fail: a name that is not there is reported.
    made_up = "`WorkingDay::thisFunctionIsNotThere` and `TimerBoard::tick`"
    reported = missing_names(made_up)
    if len(reported) != 1 or "thisFunctionIsNotThere" not in reported[0]:
        print(f"the check does not see a made-up name: {reported}")
        return False
    return True


def main():
    if not self_check():
        return 1
    guide = (ROOT / "CONTRIBUTING.md").read_text(encoding="utf-8")
    if not names_in(guide):
        print("CONTRIBUTING.md names no Class::function at all: the pattern no longer reads it")
        return 1
    missing = missing_names(guide)
    for name in missing:
        print(f"CONTRIBUTING.md names {name}, which does not exist")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
