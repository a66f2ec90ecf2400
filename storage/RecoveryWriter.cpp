#include "RecoveryWriter.h"

#include <QElapsedTimer>

RecoveryWriter::RecoveryWriter(const QString& directory, Snapshot snapshot, QObject* parent)
    : QObject(parent), m_file(directory), m_snapshot(std::move(snapshot))
{
    m_clock = [steady = std::make_shared<QElapsedTimer>()] {
        if (!steady->isValid())
            steady->start();
        return steady->elapsed();
    };
    m_timer.setSingleShot(true);
    // A coarse timer may fire 5 % late, which is 50 ms more time at risk.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryWriter::runDue);
}

void RecoveryWriter::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void RecoveryWriter::markChanged()
{
    if (!m_enabled)
        return;
    m_unsaved = true;
    m_changed = true;
    runDue();
}

void RecoveryWriter::markSaved()
{
    if (!m_enabled)
        return;
    m_timer.stop();
    m_unsaved = false;
    m_changed = false;
    m_written = false;
    m_file.remove();
}

void RecoveryWriter::finish()
{
    m_timer.stop();
    if (m_unsaved && m_changed)
        writeNow(m_clock());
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
    if (m_changed) {
        const qint64 wait = m_written ? m_lastWrite + WriteIntervalMs - WriteSlackMs - now : 0;
        if (wait > 0) {
            if (!m_timer.isActive())
                m_timer.start(int(wait + 2 * WriteSlackMs));
            return;
        }
        writeNow(now);
        return;
    }
    // Quiet for a whole interval since the last write: put it on disk now rather than wait.
    if (now - m_lastWrite >= WriteIntervalMs && m_file.hasUnflushedWrite() && m_file.flush())
        m_lastFlush = m_lastWrite;
}

void RecoveryWriter::writeNow(qint64 now)
{
    m_changed = false;
    bool written = m_file.write(m_snapshot().encode());
    if (written && m_file.hasUnflushedWrite() && now - m_lastFlush >= FlushIntervalMs)
        written = m_file.flush();
    if (written && !m_file.hasUnflushedWrite())
        m_lastFlush = now;
    m_written = true;
    m_lastWrite = now;
    if (!written && !m_failing)
        emit writeFailed(m_file.errorString());
    m_failing = !written;
    // Every write opens one interval: changes in it wait for its end, and an end with none
    // puts the last write on disk.
    m_timer.start(int(WriteIntervalMs + WriteSlackMs));
}
