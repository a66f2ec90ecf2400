// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "app/control/ControlRequest.h"

#include <QString>
#include <QStringList>

// What the user asked for on the command line: run the board, print help or the version,
// or send one command to the board that runs on the data directory.
class CommandLine
{
public:
    enum class Action
    {
        RunBoard,
        Help,
        Version,
        Control,
        UsageError,
    };

    // Needs no application object, so it works without a display.
    explicit CommandLine(const QStringList& arguments);

    Action action() const { return m_action; }
    // The directory given with --data-dir; empty when none was given.
    QString dataDir() const { return m_dataDir; }
    const ControlRequest& request() const { return m_request; }
    QString errorText() const { return m_errorText; }
    // The usage text, naming the data directory in use.
    static QString helpText(const QString& dataDirectory);

    static QString versionText();

private:
    void parse(const QStringList& arguments);
    void usageError(const QString& text);

    Action m_action = Action::RunBoard;
    QString m_dataDir;
    ControlRequest m_request;
    QString m_errorText;
};
