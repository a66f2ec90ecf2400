// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "DataDirectory.h"

#include "ProgramRules.h"
#include "storage/ProgramName.h"
#include "storage/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

} // namespace

// Picks one absolute path for the program's data, then makes it usable. resolve() takes the first
// that applies: the explicit directory, made absolute against the current one; the executable's
// own directory when isInstalledLayout() says no; else the path built from the environment. An
// empty path means no place was found and is carried unchanged until prepare() reports it.
// prepare() returns at its first failure, and an empty string means success.
DataDirectory DataDirectory::resolve(const QString& explicitDir, const QString& executablePath)
{
    if (!explicitDir.isEmpty())
        return DataDirectory(QDir::cleanPath(QDir::current().absoluteFilePath(explicitDir)));
    const QString executableDir = QFileInfo(executablePath).absolutePath();
    if (!isInstalledLayout(executablePath))
        return DataDirectory(executableDir);
    const std::string data =
        ProgramRules::userDataDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (data.empty())
        return DataDirectory(QString());
    return DataDirectory(QDir::cleanPath(QFile::decodeName(data.c_str())));
}

QString DataDirectory::currentExecutable()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

bool DataDirectory::isInstalledLayout(const QString& executablePath)
{
    const QDir bin = QFileInfo(executablePath).absoluteDir();
    if (bin.dirName() != QLatin1String("bin"))
        return false;
    // For /usr/bin/tallywick this looks for
    // /usr/bin/../share/applications/org.tallywick.Tallywick.desktop.
    return QFileInfo::exists(
        bin.filePath(QStringLiteral("../") + QString::fromStdString(ProgramRules::desktopEntry())));
}

QString DataDirectory::filePath(const QString& name) const
{
    return QDir(m_path).filePath(name);
}

QString DataDirectory::prepare() const
{
    if (m_path.isEmpty())
        return QStringLiteral("Tallywick: %1.").arg(QLatin1String(ProgramRules::NoDataPlace));
    const auto failure = [this](const QString& what, int error) {
        return QStringLiteral("Tallywick cannot %1 its data directory %2: %3.")
            .arg(what, m_path, systemErrorText(error));
    };
    // 1. Every missing directory on the way, private to the user as the data is.
    const QStringList parts = m_path.split(u'/', Qt::SkipEmptyParts);
    QString prefix;
    for (const QString& part : parts) {
        // Parents come before children: /home/ann/data is tried as /home, /home/ann, then
        // /home/ann/data. The leading slash relies on the path being absolute.
        prefix += u'/' + part;
        const QByteArray encoded = QFile::encodeName(prefix);
        struct stat status;
        // stat() follows links, so a link to a directory passes as one.
        if (::stat(encoded.constData(), &status) == 0) {
            if (!S_ISDIR(status.st_mode))
                return failure(QStringLiteral("create"), ENOTDIR);
            continue;
        }
        if (errno != ENOENT)
            return failure(QStringLiteral("create"), errno);
        // EEXIST means something else made the entry since the stat() above, which is no failure
        // here.
        if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
            return failure(QStringLiteral("create"), errno);
    }
    // 2. A file can be made there: root passes every permission test, so try it.
    QByteArray probe = QFile::encodeName(
        filePath(QString::fromStdString(ProgramName::hiddenFile(".probe-XXXXXX"))));
    // mkstemp() writes the name it chose over the X's in probe, so the unlink() below removes that
    // very file.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return failure(QStringLiteral("write to"), errno);
    ::close(fd);
    ::unlink(probe.constData());
    // 3. It can be listed too: one that can be written but not read (mode 0300) would
    // take every save and give nothing back.
    DIR* listing = ::opendir(QFile::encodeName(m_path).constData());
    if (!listing)
        return failure(QStringLiteral("read"), errno);
    // readdir() returns null both at the end and on an error; only errno tells them apart, so it
    // has to be zero beforehand.
    errno = 0;
    while (::readdir(listing)) {
    }
    // Saved first, as closedir() may change errno.
    const int listError = errno;
    ::closedir(listing);
    if (listError != 0)
        return failure(QStringLiteral("read"), listError);
    return {};
}
