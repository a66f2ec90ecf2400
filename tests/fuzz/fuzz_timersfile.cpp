// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Any bytes as the timers file: loading must neither crash nor misbehave, a file read only
// in part is kept whole as a backup by the next save, and what is saved loads back
// completely with the same content.

#include "FuzzFiles.h"
#include "board/TimerBoard.h"
#include "storage/TimersFile.h"

using FuzzFiles::check;

namespace {

const QString TextFields[] = {QStringLiteral("title"),   QStringLiteral("hours"),
                              QStringLiteral("minutes"), QStringLiteral("seconds"),
                              QStringLiteral("date"),    QStringLiteral("startTime"),
                              QStringLiteral("stopTime")};

QString field(const TimerSlot& s, int i)
{
    QString TimerSlot::*const fields[] = {
        &TimerSlot::title, &TimerSlot::hours,     &TimerSlot::minutes, &TimerSlot::seconds,
        &TimerSlot::date,  &TimerSlot::startTime, &TimerSlot::stopTime};
    return s.*fields[i];
}

// The writer rewrites line breaks and pipes that could join a separator; every other text
// must come back exactly.
bool writtenAsIs(const QString& text)
{
    return !text.contains(u'|') && !text.contains(u'\r') && !text.contains(u'\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString directory = FuzzFiles::directory(QStringLiteral("timers"));
    FuzzFiles::clear(directory);
    const QByteArray input = FuzzFiles::bytes(data, size);

    TimersFile file(directory);
    FuzzFiles::write(file.path(), input);
    TimerBoard loaded;
    const bool completed = file.load(loaded);
    check(loaded.lastIndex() >= -1 && loaded.lastIndex() < TimerBoard::SlotCount,
          "last index out of range");

    const QString backup = file.pendingBackupPath();
    check(completed == backup.isEmpty(), "a backup is pending exactly when loading stopped");
    check(file.save(loaded), "saving a loaded board failed");
    if (!completed)
        check(FuzzFiles::read(backup) == input, "the backup is not the file as it was");
    const QByteArray saved = FuzzFiles::read(file.path());

    TimersFile again(directory);
    TimerBoard reloaded;
    check(again.load(reloaded), "a saved file did not load completely");
    check(reloaded.lastIndex() == loaded.lastIndex(),
          "the saved file holds another number of timers");
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        const TimerSlot& before = loaded.slot(i);
        const TimerSlot& after = reloaded.slot(i);
        check(after.inUse == before.inUse, "a slot changed between in use and free");
        if (!before.inUse)
            continue;
        for (int f = 0; f < 7; ++f) {
            const QString was = field(before, f);
            const QString is = field(after, f);
            if (writtenAsIs(was) && is != was)
                FuzzFiles::fail("a field did not come back as it was saved",
                                QStringLiteral("slot %1 %2: \"%3\" came back as \"%4\"")
                                    .arg(i)
                                    .arg(TextFields[f], was, is));
            check(!is.isEmpty() || was.isEmpty(), "a field came back empty");
        }
    }
    check(again.save(reloaded), "saving a reloaded board failed");
    check(FuzzFiles::read(again.path()) == saved, "saving what was loaded changed the file");
    return 0;
}
