#pragma once

#include "RecoveryFile.h"
#include "RecoveryState.h"

#include <QObject>
#include <QTimer>

#include <functional>

// Keeps the recovery file up to date while something is unsaved. A tick is written by the next
// one at the latest, any change within WriteIntervalMs + WriteSlackMs, and writes come at most
// one per WriteIntervalMs - WriteSlackMs; what was
// written is put on disk within FlushIntervalMs. While nothing is unsaved it does nothing at
// all: no write and no timer.
class RecoveryWriter : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 WriteIntervalMs = 1000;
    // A change this much before the interval ends is written at once: a timer's next tick
    // then does the write, and no wake-up of its own is needed. The wake-up for a change with
    // none after it comes this much after the interval.
    static constexpr qint64 WriteSlackMs = 50;
    // With writes at most WriteIntervalMs apart, the record last on disk is never more than
    // FlushIntervalMs + WriteIntervalMs old: under ten seconds.
    static constexpr qint64 FlushIntervalMs = 8000;

    using Snapshot = std::function<RecoveryState()>;
    using Clock = std::function<qint64()>;

    RecoveryWriter(const QString& directory, Snapshot snapshot, QObject* parent = nullptr);

    RecoveryFile& file() { return m_file; }
    // A monotonic clock in milliseconds; a steady one by default.
    void setClock(Clock clock);

    // A writer switched off does nothing at all, not even for markSaved(): the benchmark's
    // board without a recovery file.
    void setEnabled(bool on) { m_enabled = on; }

    // Something that is not in the saved files changed.
    void markChanged();
    // Everything is in the saved files now: the recovery file goes and nothing is pending.
    void markSaved();
    // Whether something changed since markSaved().
    bool hasUnsaved() const { return m_unsaved; }

    // The end of the run with something unsaved kept: what changed is written and everything
    // put on disk, and nothing is written after.
    void finish();

    // Does what is due now: a write when something changed and the interval since the last
    // write has passed, a flush when nothing changed since the last write. The timer calls it;
    // a test with its own clock calls it after moving the clock.
    void runDue();

signals:
    // Writing the recovery file failed; said once until a write works again.
    void writeFailed(const QString& reason);

private:
    void writeNow(qint64 now);

    RecoveryFile m_file;
    Snapshot m_snapshot;
    Clock m_clock;
    QTimer m_timer;
    bool m_enabled = true;
    bool m_unsaved = false;
    bool m_changed = false;
    bool m_failing = false;
    // Whether a write was tried since markSaved(): the next change then waits for its interval.
    bool m_written = false;
    qint64 m_lastWrite = 0;
    qint64 m_lastFlush = 0;
};
