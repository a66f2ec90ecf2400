// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>

// How the tick reads and writes the numbers in the time fields. A field holds whatever the
// user typed, so digits of any script count (Persian "۱۰" is ten), and the tick writes its
// numbers back in the digits the user typed them in.
namespace TickNumbers {

// The leading decimal digits of text (after any blanks) as a number, else 0. Huge values
// saturate instead of overflowing.
qint64 leadingNumber(QStringView text);

// The zero of the script of the first field, in order, that begins with a decimal digit
// other than an ASCII one; U'0' when none does.
char32_t zeroDigitOf(std::initializer_list<QStringView> fields);

// value written with the digits that start at zero, padded with that zero to at least
// minimumDigits.
QString text(qint64 value, char32_t zero, int minimumDigits = 1);

} // namespace TickNumbers
