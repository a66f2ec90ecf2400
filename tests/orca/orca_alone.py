#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Orca, started as Debian's /usr/bin/orca starts it, but without its dealings with the
user's other Orcas: that launcher names its process "orca", kills every process of that name
of the user with --replace (pgrep -u UID -x orca, on the whole machine), and refuses to start
beside one without it. This one keeps the name of its interpreter and never looks for
another Orca, so a test's Orca neither ends nor is ended by one outside its own session.

    orca_alone.py DEBUG_FILE    Orca's debug output, speech included, goes to DEBUG_FILE
"""

import sys

from orca import debug


def main():
    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(sys.argv[1], "w")

    from orca import orca
    manager = orca.getSettingsManager()
    if not manager:
        sys.exit("Orca's settings manager did not start")
    manager.activate(None, {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
