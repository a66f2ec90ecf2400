// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Any bytes as a note file: reading must neither crash nor misbehave, and writing back
// what was read, then reading again, keeps every line.

#include "FuzzFiles.h"
#include "storage/NoteStore.h"

#include <QRegularExpression>

using FuzzFiles::check;

namespace {

// What the writer promises to put in the file: every line end as CR LF, and one CR LF
// at the end.
QString withCrLf(const QString& text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QString result = text;
    result.replace(lineEnd, QStringLiteral("\r\n"));
    if (!result.endsWith(QStringLiteral("\r\n")))
        result += QStringLiteral("\r\n");
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString directory = FuzzFiles::directory(QStringLiteral("notes"));
    FuzzFiles::clear(directory);
    constexpr int Slot = 7;
    NoteStore store(directory);
    const QByteArray input = FuzzFiles::bytes(data, size);
    FuzzFiles::write(store.path(Slot), input);

    const std::optional<QString> note = store.read(Slot);
    check(note.has_value(), "an existing note file read as nothing");
    check(note->isEmpty() || note->endsWith(u'\n'), "a note does not end with a line end");
    check(!note->contains(u'\r'), "a note read holds a CR: in memory lines end with LF");
    check(note->isEmpty() == (input.isEmpty() || input == "\xEF\xBB\xBF"),
          "only a file with no text, or a byte order mark alone, reads as an empty note");

    const QString expected = withCrLf(*note);
    const QString expectedRead =
        QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    check(store.write(Slot, *note), "writing back a note failed");
    // A byte order mark may come first; the reader drops one.
    QByteArray written = FuzzFiles::read(store.path(Slot));
    if (written.startsWith("\xEF\xBB\xBF"))
        written.remove(0, 3);
    check(written == expected.toUtf8(), "the note file holds other bytes than the text written");
    const std::optional<QString> reread = store.read(Slot);
    check(reread.has_value(), "a written note read as nothing");
    if (*reread != expectedRead)
        FuzzFiles::fail("a written note did not read back as written",
                        QStringLiteral("wrote %1 characters beginning \"%2\", read back %3 "
                                       "beginning \"%4\"")
                            .arg(expected.size())
                            .arg(expected.left(20))
                            .arg(reread->size())
                            .arg(reread->left(20)));
    return 0;
}
