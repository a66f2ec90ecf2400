// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// An Xvfb of the test's own, for tests whose outcome any input would change: nobody else
// moves its pointer.

#include "Waits.h"

#include <QProcess>
#include <QString>
#include <QTest>

class PrivateXServer
{
public:
    PrivateXServer()
    {
        // -noreset: the last client leaving would reset the server, and the next one
        // would find it unready. -displayfd 1: the server picks a free display and says its number
        // on stdout once it takes connections.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QByteArray number;
        while (!number.endsWith('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        if (number.endsWith('\n'))
            m_display = u':' + QString::fromLatin1(number.trimmed());
    }
    ~PrivateXServer()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(1000);
    }

    // ":N", or empty when the server did not start.
    QString display() const { return m_display; }

    // One xdotool command on this display; whether it worked.
    bool xdotool(const QStringList& arguments) const
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        return tool.waitForFinished(Waits::OutcomeMs) && tool.exitCode() == 0;
    }

private:
    QProcess m_server;
    QString m_display;
};
