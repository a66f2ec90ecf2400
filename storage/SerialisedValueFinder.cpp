// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "SerialisedValueFinder.h"

namespace {

// Decodes the bytes one at a time and compares the result with the marker. feed() hands each byte
// to take(), a state machine that drops quotes and resolves escapes, and read() slides every
// decoded character through a window as long as the marker. The state, the partial code and the
// window are members, so an escape or a marker split between two feed() calls is still recognised.
constexpr QByteArrayView Marker = "@Variant(";

// The escapes QSettings reads as the character after the backslash stands for.
char escaped(char c)
{
    switch (c) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case '"':
    case '?':
    case '\'':
    case '\\':
        return c;
    default:
        // 0 can mean "none of these" because no escape above yields it; take() then tries hex and
        // octal.
        return 0;
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

} // namespace

bool SerialisedValueFinder::holdsOne(QByteArrayView bytes)
{
    SerialisedValueFinder finder;
    finder.feed(bytes);
    return finder.found();
}

void SerialisedValueFinder::feed(QByteArrayView bytes)
{
    for (const char c : bytes) {
        // Once found, the result stays and further bytes are ignored.
        if (m_found)
            return;
        take(c);
    }
}

void SerialisedValueFinder::take(char c)
{
    switch (m_state) {
    case State::Plain:
        if (c == '\\')
            m_state = State::Escape;
        else if (c != '"')
            read(static_cast<unsigned char>(c));
        return;
    case State::Escape:
        m_state = State::Plain;
        if (const char e = escaped(c)) {
            read(static_cast<unsigned char>(e));
        } else if (c == 'x') {
            m_state = State::Hex;
            m_code = 0;
            m_codeHasDigits = false;
        } else if (isOctalDigit(c)) {
            m_state = State::Octal;
            m_code = char16_t(c - '0');
        }
        // Anything else, a line's end among them, stands for nothing.
        return;
    case State::Hex:
        if (const int digit = hexDigit(c); digit >= 0) {
            m_code = char16_t((m_code << 4) + digit);
            m_codeHasDigits = true;
            return;
        }
        // A \x with no digit after it yields no character.
        if (m_codeHasDigits)
            read(m_code);
        m_state = State::Plain;
        // The character that ended the code is still unread and may itself be a backslash or
        // quote, so it goes through again as Plain: in \x61n, 'n' ends 0x61 ('a') and is then read
        // itself.
        take(c);
        return;
    case State::Octal:
        if (isOctalDigit(c)) {
            m_code = char16_t((m_code << 3) + (c - '0'));
            return;
        }
        read(m_code);
        m_state = State::Plain;
        take(c);
        return;
    }
}

void SerialisedValueFinder::read(char16_t c)
{
    // The marker is ASCII; any other character only breaks it.
    m_last.append(c < 0x80 ? char(c) : '\x7f');
    if (m_last.size() > Marker.size())
        m_last.remove(0, 1);
    if (m_last == Marker)
        m_found = true;
}
