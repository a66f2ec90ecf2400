/*
 * Finds the window program's file and turns the running process into it. exec gets the path from
 * boardProgram, builds the new argument list and calls execv; a missing program and a failed call
 * both come back as a text.
 */
#include "BoardLauncher.h"

#include "storage/SystemError.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <unistd.h>

namespace {

const QString BoardName = QStringLiteral("tallywick-board");

} // namespace

namespace BoardLauncher {

QString boardProgram(const QString& frontPath)
{
    const QDir front = QFileInfo(frontPath).absoluteDir();
    // The first match wins, so a program beside the front end is taken before an installed one.
    for (const QString& place :
         {BoardName, QStringLiteral(TALLYWICK_BOARD_FROM_BIN "/") + BoardName}) {
        const QFileInfo board(front.filePath(place));
        if (board.isFile() && board.isExecutable())
            return QDir::cleanPath(board.absoluteFilePath());
    }
    return {};
}

QString exec(char* argv[], const QString& frontPath, const QString& dataDirOption)
{
    const QString board = boardProgram(frontPath);
    if (board.isEmpty())
        return QStringLiteral("the window program %1 is neither beside %2 nor in %3")
            .arg(BoardName, frontPath,
                 QDir::cleanPath(QFileInfo(frontPath).absoluteDir().filePath(
                     QStringLiteral(TALLYWICK_BOARD_FROM_BIN))));
    // argv[0] stays as the user called it: ps, the window's class and a session manager's
    // restart see "tallywick".
    QList<QByteArray> arguments{argv[0]};
    if (!dataDirOption.isEmpty())
        arguments << QByteArrayLiteral("--data-dir") << QFile::encodeName(dataDirOption);
    for (int i = 1; argv[i]; ++i)
        arguments << argv[i];
    // execv takes a null-ended array of pointers. These point into the buffers of arguments, which
    // must stay alive and unchanged until the call.
    QList<char*> pointers;
    for (QByteArray& argument : arguments)
        pointers << argument.data();
    pointers << nullptr;
    ::execv(QFile::encodeName(board).constData(), pointers.data());
    return QStringLiteral("%1: %2").arg(board, systemErrorText());
}

} // namespace BoardLauncher
