// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Finds a serialised value, "@Variant(", in a settings file's bytes as QSettings will read
// them: its quotes dropped and its backslash escapes decoded, so that no spelling of the
// marker (@Vari"ant(, @Vari\x61nt(, a line continued inside it) gets past. Bytes are fed
// in any pieces.
class SerialisedValueFinder
{
public:
    void feed(QByteArrayView bytes);
    bool found() const { return m_found; }

    static bool holdsOne(QByteArrayView bytes);

private:
    enum class State
    {
        Plain,
        // After a backslash.
        Escape,
        // After \x and \ with an octal digit: the code's digits so far.
        Hex,
        Octal,
    };

    void take(char c);
    void read(char16_t c);

    State m_state = State::Plain;
    char16_t m_code = 0;
    bool m_codeHasDigits = false;
    // The last characters read, as many as the marker has.
    QByteArray m_last;
    bool m_found = false;
};
