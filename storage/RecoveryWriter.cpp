// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "RecoveryWriter.h"

#include <QDateTime>

#include <ctime>

namespace {

// Read at every tick: the monotonic clock itself, with nothing around it.
qint64 steadyMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

RecoveryWriter::RecoveryWriter(const QString& directory, Snapshot snapshot, QObject* parent)
    : QObject(parent), m_file(directory), m_snapshot(std::move(snapshot)), m_clock(&steadyMs),
      m_wallClock(&QDateTime::currentMSecsSinceEpoch), m_field(RecoveryFile::FieldSize, '\0')
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire 5 % late, which is 50 ms more time at risk.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryWriter::runDue);
}

void RecoveryWriter::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void RecoveryWriter::setWallClock(Clock clock)
{
    m_wallClock = std::move(clock);
}

void RecoveryWriter::markChanged()
{
    if (!m_enabled)
        return;
    m_unsaved = true;
    m_changed = true;
    runDue();
}

void RecoveryWriter::tick(int slot)
{
    if (!m_enabled)
        return;
    m_unsaved = true;
    // Until a state is kept, or while a change waits for its write, the tick goes with it.
    if (!m_written || m_changed) {
        m_changed = true;
        runDue();
        return;
    }
    ++m_ticks.at(slot);
    m_ticksWritten = false;
    // The field is written at each tick of one timer, the first to tick since the state was
    // written: once a second, at the timers' own pace, every other timer having ticked at most
    // once since. The other ticks only count, with no clock to read.
    if (m_lead < 0)
        m_lead = slot;
    if (slot != m_lead)
        return;
    const qint64 now = m_clock();
    if (now - m_lastStateWrite >= StateIntervalMs) {
        m_changed = true;
        runDue();
        return;
    }
    writeTicks(now);
    // A flush that would be late at the leading timer's next tick goes with this one, and the
    // writer needs no wake-up of its own. A timer that took the lead after a change ticks at
    // its own phase of the second, not the last flush's.
    const qint64 nextTickIn =
        m_lastLeadTick < 0 ? WriteIntervalMs : qMin(now - m_lastLeadTick, WriteIntervalMs);
    m_lastLeadTick = now;
    if (now + nextTickIn - m_lastFlush > FlushIntervalMs + WriteSlackMs &&
        m_file.hasUnflushedWrite() && m_file.flush())
        m_lastFlush = now;
}

void RecoveryWriter::markSaved()
{
    if (!m_enabled)
        return;
    m_timer.stop();
    m_unsaved = false;
    m_changed = false;
    m_written = false;
    // The save that made the file unneeded put its own file on disk already: whoever waits
    // for it (a command's answer) does not wait for this deletion too, which follows at once.
    m_file.remove(RecoveryFile::OnDisk::Later);
    QTimer::singleShot(0, this, [this] { m_file.flushRemoval(); });
}

void RecoveryWriter::finish()
{
    m_timer.stop();
    const qint64 now = m_clock();
    if (m_unsaved && m_changed)
        writeNow(now);
    else if (m_unsaved && !m_ticksWritten)
        writeTicks(now);
    m_timer.stop();
    m_file.flush();
    m_unsaved = false;
    m_changed = false;
}

void RecoveryWriter::runDue()
{
    if (!m_unsaved)
        return;
    const qint64 now = m_clock();
    // A flush due takes what is pending with it, so that what it puts on disk is current.
    if (m_written && now - m_lastFlush >= FlushIntervalMs &&
        (m_changed || !m_ticksWritten || m_file.hasUnflushedWrite())) {
        if (m_changed)
            writeNow(now);
        else if (!m_ticksWritten)
            writeTicks(now);
        if (m_file.hasUnflushedWrite() && m_file.flush())
            m_lastFlush = now;
        return;
    }
    if (m_changed) {
        const qint64 wait = m_written ? m_lastWrite + WriteIntervalMs - WriteSlackMs - now : 0;
        if (wait > 0) {
            scheduleIn(wait + 2 * WriteSlackMs);
            return;
        }
        writeNow(now);
        return;
    }
    if (!m_file.hasUnflushedWrite())
        return;
    // Quiet for a whole interval since the last write: put it on disk now rather than wait.
    if (now - m_lastWrite >= WriteIntervalMs && m_ticksWritten) {
        if (m_file.flush())
            m_lastFlush = now;
        return;
    }
    // While timers run, a tick flushes it in time (tick()), with no wake-up of its own. They
    // stop only by a change, whose write sets the timer again.
    if (m_lead >= 0)
        return;
    scheduleIn(m_lastFlush + FlushIntervalMs - now);
}

void RecoveryWriter::writeNow(qint64 now)
{
    m_changed = false;
    m_kept = m_snapshot();
    m_ticks = {};
    m_lead = -1;
    m_lastLeadTick = -1;
    m_ticksWritten = true;
    const bool written = m_file.write(m_kept.encode());
    // Ticks count from a state on disk: after a failed write the next one is whole again.
    m_changed = !written;
    m_written = true;
    m_lastStateWrite = now;
    wrote(written, now);
    // Every write opens one interval: changes in it wait for its end, and an end with none
    // puts the last write on disk.
    scheduleIn(WriteIntervalMs + WriteSlackMs);
}

void RecoveryWriter::writeTicks(qint64 now)
{
    RecoveryState::encodeTicks(m_wallClock(), m_ticks, m_field.data());
    if (!m_file.writeField(m_field)) {
        // The file is gone or cut short under the writer: the whole state makes it anew.
        writeNow(now);
        return;
    }
    m_ticksWritten = true;
    wrote(true, now);
}

void RecoveryWriter::wrote(bool written, qint64 now)
{
    if (written && m_file.hasUnflushedWrite() && now - m_lastFlush >= FlushIntervalMs)
        written = m_file.flush();
    if (written && !m_file.hasUnflushedWrite())
        m_lastFlush = now;
    m_lastWrite = now;
    if (!written && !m_failing)
        emit writeFailed(m_file.errorString());
    m_failing = !written;
}

void RecoveryWriter::scheduleIn(qint64 ms)
{
    ms = qMax<qint64>(ms, 0);
    if (!m_timer.isActive() || m_timer.remainingTime() > ms)
        m_timer.start(int(ms));
}
