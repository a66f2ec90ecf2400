// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "TickNumbers.h"

#include <QList>

#include <array>
#include <limits>

namespace {

// The code point at i, and how many UTF-16 units it takes.
char32_t codePointAt(QStringView text, qsizetype i, qsizetype* units)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *units = 1;
    return c.unicode();
}

// Its value when c is a decimal digit of any script, else -1. (QChar::digitValue alone
// also takes superscripts and circled digits.) ASCII needs no look-up in Unicode's tables.
int decimalValue(char32_t c)
{
    if (c < 0x80)
        return c >= U'0' && c <= U'9' ? int(c - U'0') : -1;
    return QChar::category(c) == QChar::Number_DecimalDigit ? QChar::digitValue(c) : -1;
}

// The tick writes "0".."59" and "00".."59" all day: those texts are made once and shared,
// so a tick, which runs ten times a second in a window hidden all day, allocates nothing.
const QString* sharedAsciiText(qint64 value, int minimumDigits)
{
    constexpr int Shared = 100;
    if (value < 0 || value >= Shared || minimumDigits > 2)
        return nullptr;
    static const auto texts = [] {
        std::array<std::array<QString, Shared>, 2> made;
        for (int n = 0; n < Shared; ++n) {
            made[0][n] = QString::number(n);
            made[1][n] = made[0][n].rightJustified(2, u'0');
        }
        return made;
    }();
    return &texts[minimumDigits == 2 ? 1 : 0][std::size_t(value)];
}

qsizetype afterBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

} // namespace

namespace TickNumbers {

qint64 leadingNumber(QStringView text)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    qsizetype units = 1;
    for (qsizetype i = afterBlanks(text); i < text.size(); i += units) {
        const int digit = decimalValue(codePointAt(text, i, &units));
        if (digit < 0)
            break;
        value = value > (max - digit) / 10 ? max : value * 10 + digit;
    }
    return value;
}

char32_t zeroDigitOf(std::initializer_list<QStringView> fields)
{
    for (const QStringView field : fields) {
        const qsizetype i = afterBlanks(field);
        if (i == field.size())
            continue;
        qsizetype units = 1;
        const char32_t c = codePointAt(field, i, &units);
        if (c < 0x80)
            continue;
        const int digit = decimalValue(c);
        // Unicode keeps each script's digits together, zero to nine.
        if (digit >= 0 && c > U'9')
            return c - static_cast<char32_t>(digit);
    }
    return U'0';
}

QString text(qint64 value, char32_t zero, int minimumDigits)
{
    if (zero == U'0') {
        if (const QString* shared = sharedAsciiText(value, minimumDigits))
            return *shared;
    }
    const QString ascii = QString::number(value).rightJustified(minimumDigits, u'0');
    if (zero == U'0')
        return ascii;
    QList<char32_t> digits;
    for (const QChar c : ascii)
        digits << zero + static_cast<char32_t>(c.unicode() - u'0');
    return QString::fromUcs4(digits.constData(), digits.size());
}

} // namespace TickNumbers
