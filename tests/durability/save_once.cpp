// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Saves one file once and says how it went, so a test can run a save as another user:
//   save_once TARGET DIRECTORY        (TARGET: timers, note, copy or settings)
// Prints "saved", or "failed: REASON" and exits 1.

#include "SaveTargets.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SaveTargets::Target target = SaveTargets::Target::Timers;
    if (argc != 3 || !SaveTargets::fromName(QString::fromLocal8Bit(argv[1]), &target)) {
        std::fprintf(stderr, "usage: save_once timers|note|copy|settings DIRECTORY\n");
        return 2;
    }
    const SaveTargets::Outcome outcome = SaveTargets::save(target, QString::fromLocal8Bit(argv[2]));
    if (outcome.saved) {
        std::printf("saved\n");
        return 0;
    }
    std::printf("failed: %s\n", qPrintable(outcome.errorString));
    return 1;
}
