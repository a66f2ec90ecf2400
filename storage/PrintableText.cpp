// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "PrintableText.h"

#include <algorithm>

namespace {

bool needsEscape(char16_t c)
{
    // C0, DEL and C1 controls; the marks and overrides that change the order of display.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
           (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

QString escape(char16_t c)
{
    switch (c) {
    case u'\t':
        return QStringLiteral("\\t");
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    default:
        break;
    }
    const QString hex = QString::number(uint(c), 16).toUpper();
    return c < 0x100 ? QStringLiteral("\\x") + hex.rightJustified(2, u'0')
                     : QStringLiteral("\\u") + hex.rightJustified(4, u'0');
}

} // namespace

namespace PrintableText {

QString wellFormed(const QString& text)
{
    // Up to the first surrogate, as most texts are whole, nothing can need a repair.
    const auto first =
        std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
    QString result = text;
    for (qsizetype i = first - text.cbegin(); i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.isHighSurrogate() && i + 1 < result.size() && result.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            result[i] = QChar::ReplacementCharacter;
    }
    return result;
}

QString forTerminal(const QString& text)
{
    const QString whole = wellFormed(text);
    // The runs between escapes are copied whole; a text with nothing to escape, as most
    // are, is not copied at all.
    QString result;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const char16_t c = whole.at(i).unicode();
        if (!needsEscape(c))
            continue;
        result += QStringView(whole).sliced(runStart, i - runStart);
        result += escape(c);
        runStart = i + 1;
    }
    if (runStart == 0)
        return whole;
    result += QStringView(whole).sliced(runStart);
    return result;
}

QString csvField(const QString& field)
{
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') &&
        !field.contains(u'\r'))
        return field;
    // replace() edits in place, hence the copy: a"b becomes "a""b".
    return u'"' + QString(field).replace(QLatin1String("\""), QLatin1String("\"\"")) + u'"';
}

} // namespace PrintableText
