// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QDateTime>
#include <QString>

// Times and dates in the system locale's formats. They are stored and shown as text and
// never parsed back.
QString timeOfDayText(const QDateTime& now);
QString shortDateText(const QDateTime& now);
QString longDateText(const QDateTime& now);
// The long date cut before its first comma: "Monday" of "Monday, March 14, 2011". The
// Save-As window puts it before the name of the copy.
QString longDatePrefix(const QDateTime& now);
