// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "RecoveryFile.h"
#include "RecoveryState.h"

#include <QObject>
#include <QTimer>

#include <functional>

// Keeps the recovery file up to date while something is unsaved. A change (a start, a stop,
// an edit, a title, a typed note) rewrites the whole state: within WriteIntervalMs +
// WriteSlackMs, and at most one write per WriteIntervalMs - WriteSlackMs. Ticks rewrite only
// the file's small field, the ticks since the state was kept: once a second, at the ticks of
// one timer. What was written is put on disk within FlushIntervalMs, sooner after a quiet
// interval; while timers run, by a tick, so that the writer wakes nobody up. While nothing is
// unsaved it does nothing at all: no write and no timer.
class RecoveryWriter : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 WriteIntervalMs = 1000;
    // A change this much before the interval ends is written at once: a timer's next tick
    // then does the write, and no wake-up of its own is needed. The wake-up for a change with
    // none after it comes this much after the interval.
    static constexpr qint64 WriteSlackMs = 50;
    // A power cut loses at most this much: what was written is on disk this long after the
    // last flush. Six flushes a minute, the physical price of that bound.
    static constexpr qint64 FlushIntervalMs = 10000;
    // While timers run, the whole state is kept again this often, so that the ticks to carry
    // it on by stay few (RecoveryState::LargestTickCount).
    static constexpr qint64 StateIntervalMs = 300000;

    using Snapshot = std::function<RecoveryState()>;
    using Clock = std::function<qint64()>;

    RecoveryWriter(const QString& directory, Snapshot snapshot, QObject* parent = nullptr);

    RecoveryFile& file() { return m_file; }
    // A monotonic clock in milliseconds; a steady one by default.
    void setClock(Clock clock);
    // Milliseconds since the epoch, for the time a tick was counted; the system's by default.
    void setWallClock(Clock clock);

    // A writer switched off does nothing at all, not even for markSaved(): the benchmark's
    // board without a recovery file.
    void setEnabled(bool on) { m_enabled = on; }

    // Something that is not in the saved files changed.
    void markChanged();
    // The board counted a second of slot.
    void tick(int slot);
    // Everything is in the saved files now: the recovery file goes and nothing is pending.
    void markSaved();
    // Whether something changed since markSaved().
    bool hasUnsaved() const { return m_unsaved; }

    // The end of the run with something unsaved kept: what changed is written and everything
    // put on disk, and nothing is written after.
    void finish();

    // Does what is due now: a write when something changed and the interval since the last
    // write has passed, a flush when that is due. The timer calls it; a test with its own
    // clock calls it after moving the clock.
    void runDue();

signals:
    // Writing the recovery file failed; said once until a write works again.
    void writeFailed(const QString& reason);

private:
    void writeNow(qint64 now);
    void writeTicks(qint64 now);
    void flushIfDue(qint64 now);
    void wrote(bool written, qint64 now);
    void scheduleIn(qint64 ms);

    RecoveryFile m_file;
    Snapshot m_snapshot;
    Clock m_clock;
    Clock m_wallClock;
    QTimer m_timer;
    bool m_enabled = true;
    bool m_unsaved = false;
    bool m_changed = false;
    bool m_failing = false;
    // Whether the state was written since markSaved(): ticks then go to the field.
    bool m_written = false;
    qint64 m_lastWrite = 0;
    qint64 m_lastStateWrite = 0;
    qint64 m_lastFlush = 0;
    // The leading timer's last tick; none yet when it has just taken the lead.
    qint64 m_lastLeadTick = -1;
    // The slot whose ticks write the field; -1 until one ticks after the state was written.
    int m_lead = -1;
    // The state last written and the ticks counted since.
    RecoveryState m_kept;
    RecoveryState::Ticks m_ticks{};
    bool m_ticksWritten = true;
    // The field as last encoded, its bytes reused by every write.
    QByteArray m_field;
};
