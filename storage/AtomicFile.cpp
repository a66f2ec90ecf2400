// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "AtomicFile.h"

#include "SystemError.h"
#include "WholeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes its descriptor when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    // Closes now, reporting the error a late write-back may only show here.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Why the existing file name in dir, of status old, must not be replaced; empty when it may.
QString replaceRefusal(int dir, const QByteArray& name, const struct stat& old)
{
    if (!S_ISREG(old.st_mode))
        return QStringLiteral("The existing file is not a regular file, so it is not replaced.");
    // An existing file that cannot be read (permissions, a disk error) may hold timers or a
    // note that never reached the screen: never replace it unseen.
    const Descriptor readable(
        ::openat(dir, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!readable.isValid())
        return QStringLiteral("The existing file cannot be read, so it is not replaced.");
    // Root may write anything, so the mode bits are asked too: a file nobody may write was
    // made read-only on purpose.
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::faccessat(dir, name.constData(), W_OK, AT_EACCESS) != 0)
        return QStringLiteral("The existing file is read-only, so it is not replaced.");
    return {};
}

bool writeAll(int fd, const char* data, qint64 size, QString* errorString)
{
    if (writeWhole(fd, QByteArrayView(data, size)))
        return true;
    *errorString = systemErrorText();
    return false;
}

// Fills the temporary file; false with the reason when it could not.
using Filler = std::function<bool(int fd, QString* errorString)>;

Filler writing(const QByteArray& bytes)
{
    return [&bytes](int fd, QString* reason) {
        return writeAll(fd, bytes.constData(), bytes.size(), reason);
    };
}

QString fileNameOf(const QByteArray& name)
{
    return QFile::decodeName(name);
}

// A link is kept: the file at the end of its chain is the one replaced.
bool resolveLinks(const QString& path, QString* target, QString* errorString)
{
    *target = path;
    for (int depth = 0; QFileInfo(*target).isSymLink(); ++depth) {
        if (depth == 40) {
            *errorString = systemErrorText(ELOOP);
            return false;
        }
        *target = QFileInfo(*target).symLinkTarget();
    }
    return true;
}

// A file of the program's own (ownMode given) is made anew with that mode whatever has its
// name, which is neither followed nor looked at.
bool save(const QString& path, const Filler& fill, AtomicFile::Existing existing,
          QString* errorString, std::optional<mode_t> ownMode = std::nullopt)
{
    QString target = path;
    if (!ownMode && !resolveLinks(path, &target, errorString))
        return false;
    const QFileInfo info(target);
    const QByteArray name = QFile::encodeName(info.fileName());
    // The temporary file has a fixed name beside the target: a save cut short by a crash
    // leaves at most that one file, which the next save takes over. Every step works on
    // the one directory opened here.
    const QByteArray temporary = name + ".saving";
    const Descriptor directory(::open(QFile::encodeName(info.absolutePath()).constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.isValid()) {
        *errorString = systemErrorText();
        return false;
    }
    const int dir = directory.fd();

    // 1. Look at what is to be replaced, without following anything.
    struct stat old = {};
    const bool exists =
        !ownMode && ::fstatat(dir, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!ownMode && !exists && errno != ENOENT) {
        *errorString = systemErrorText();
        return false;
    }
    if (exists) {
        if (existing == AtomicFile::Existing::Keep) {
            *errorString = systemErrorText(EEXIST);
            return false;
        }
        const QString refusal = replaceRefusal(dir, name, old);
        if (!refusal.isEmpty()) {
            *errorString = refusal;
            return false;
        }
    }

    // 2. The temporary is made fresh: whatever has its name (a save cut short, or a link
    //    planted there) goes first, and creating it neither follows a link nor opens a
    //    file that is already there.
    if (::unlinkat(dir, temporary.constData(), 0) != 0 && errno == EISDIR)
        ::unlinkat(dir, temporary.constData(), AT_REMOVEDIR);
    Descriptor file(::openat(dir, temporary.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             exists || ownMode ? S_IRUSR | S_IWUSR : 0666));
    if (!file.isValid()) {
        *errorString = errno == EEXIST ? QStringLiteral("%1 is in the way and cannot be removed.")
                                             .arg(fileNameOf(temporary))
                                       : systemErrorText();
        return false;
    }
    const auto fail = [&](const QString& reason) {
        *errorString = reason;
        if (file.isValid())
            file.close();
        ::unlinkat(dir, temporary.constData(), 0);
        return false;
    };

    // 3. The replacement keeps the old file's owner and group where this process may set
    //    them (root may, others only a group they belong to), then its permissions, which
    //    a change of owner would have cleared of set-id bits.
    if (exists) {
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(file.fd(), old.st_uid, old.st_gid) != 0 &&
            ::fchown(file.fd(), static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither could be kept: the replacement is ours, as any file we make is.
        }
        if (::fchmod(file.fd(), old.st_mode & 07777) != 0)
            return fail(systemErrorText());
    }
    if (ownMode && ::fchmod(file.fd(), *ownMode & 0777) != 0)
        return fail(systemErrorText());

    // 4. Write everything, checking each step, and put the data on disk before the rename,
    //    so a power loss leaves old or new.
    QString reason;
    if (!fill(file.fd(), &reason))
        return fail(reason);
    if (::fsync(file.fd()) != 0 || !file.close())
        return fail(systemErrorText());

    // 5. Rename over the old file in one step, then put the directory entry on disk.
    if (existing == AtomicFile::Existing::Replace) {
        if (::renameat(dir, temporary.constData(), dir, name.constData()) != 0)
            return fail(systemErrorText());
    } else if (::linkat(dir, temporary.constData(), dir, name.constData(), 0) != 0) {
        // A link cannot take the place of a file that appeared in the meantime.
        return fail(systemErrorText());
    } else {
        ::unlinkat(dir, temporary.constData(), 0);
    }
    ::fsync(dir);
    return true;
}

// Renames from to to unless something is at to already.
bool renameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without it: a link cannot replace either.
    return ::link(from.constData(), to.constData()) == 0 && ::unlink(from.constData()) == 0;
}

} // namespace

namespace AtomicFile {

int openRegularFile(const QString& path, QString* errorString, bool* missing)
{
    if (missing)
        *missing = false;
    const QByteArray name = QFile::encodeName(path);
    // Looked at before opening, so a device is never opened at all, and opened without
    // blocking, so a FIFO put in place in between cannot hang the program.
    struct stat before = {};
    if (::stat(name.constData(), &before) != 0) {
        if (missing)
            *missing = errno == ENOENT;
        *errorString = systemErrorText();
        return -1;
    }
    const QString notRegular = QStringLiteral("It is not a regular file.");
    if (!S_ISREG(before.st_mode)) {
        *errorString = notRegular;
        return -1;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *errorString = systemErrorText();
        return -1;
    }
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        *errorString = notRegular;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::optional<QByteArray> readOwnFile(const QString& path, qint64 largest, QString* errorString,
                                      bool* missing)
{
    if (missing)
        *missing = false;
    const auto fail = [errorString](const QString& reason) -> std::optional<QByteArray> {
        *errorString = reason;
        return std::nullopt;
    };
    const QByteArray name = QFile::encodeName(path);
    struct stat before = {};
    if (::lstat(name.constData(), &before) != 0) {
        if (missing)
            *missing = errno == ENOENT;
        return fail(systemErrorText());
    }
    if (S_ISLNK(before.st_mode))
        return fail(QStringLiteral("It is a link, which is not followed."));
    if (!S_ISREG(before.st_mode))
        return fail(QStringLiteral("It is not a regular file."));
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isValid())
        return fail(systemErrorText());
    struct stat status = {};
    if (::fstat(file.fd(), &status) != 0)
        return fail(systemErrorText());
    if (!S_ISREG(status.st_mode))
        return fail(QStringLiteral("It is not a regular file."));
    if (status.st_uid != ::geteuid())
        return fail(QStringLiteral("It belongs to another user."));
    if (status.st_size > largest)
        return fail(
            QStringLiteral("It is larger than such a file may be (%1 bytes).").arg(largest));
    QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(systemErrorText());
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

QString moveAside(const QString& path, const QString& stem, const QString& suffix,
                  QString* errorString)
{
    const QDir directory = QFileInfo(path).absoluteDir();
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1;; ++n) {
        const QString candidate = directory.filePath(
            n == 1 ? stem + suffix : stem + QStringLiteral("-%1").arg(n) + suffix);
        const QByteArray to = QFile::encodeName(candidate);
        if (renameWithoutReplacing(from, to)) {
            // A file of an older run may be as open as the umask made it.
            struct stat kept = {};
            if (::lstat(to.constData(), &kept) == 0 && S_ISREG(kept.st_mode) &&
                kept.st_uid == ::geteuid())
                ::chmod(to.constData(), kept.st_mode & (S_IRUSR | S_IWUSR));
            const Descriptor dir(::open(QFile::encodeName(directory.absolutePath()).constData(),
                                        O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (dir.isValid())
                ::fsync(dir.fd());
            return candidate;
        }
        if (errno != EEXIST) {
            *errorString = QStringLiteral("%1 could not be moved to %2: %3")
                               .arg(path, candidate, systemErrorText());
            return {};
        }
    }
}

bool write(const QString& path, const QString& text, QString* errorString)
{
    // The reader drops a leading byte order mark, so a text that begins with U+FEFF
    // itself needs one in front to come back whole.
    QByteArray bytes = text.startsWith(QChar(0xFEFF)) ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    bytes += text.toUtf8();
    return writeBytes(path, bytes, errorString);
}

bool writeBytes(const QString& path, const QByteArray& bytes, QString* errorString)
{
    return save(path, writing(bytes), Existing::Replace, errorString);
}

bool writeOwnFile(const QString& path, const QByteArray& bytes, mode_t mode, QString* errorString)
{
    return save(path, writing(bytes), Existing::Replace, errorString, mode);
}

bool copy(const QString& source, const QString& destination, Existing existing,
          QString* errorString)
{
    QString reason;
    const Descriptor from(openRegularFile(source, &reason));
    if (!from.isValid()) {
        *errorString = QStringLiteral("%1 cannot be read: %2").arg(source, reason);
        return false;
    }
    return save(
        destination,
        [&from](int fd, QString* writeError) {
            char buffer[64 * 1024];
            for (;;) {
                const ssize_t n = ::read(from.fd(), buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    *writeError = systemErrorText();
                    return false;
                }
                if (n == 0)
                    return true;
                if (!writeAll(fd, buffer, n, writeError))
                    return false;
            }
        },
        existing, errorString);
}

bool mayReplace(const QString& path, QString* errorString)
{
    const QFileInfo info(QFileInfo(path).canonicalFilePath());
    if (info.filePath().isEmpty())
        return true; // nothing there yet
    const Descriptor directory(::open(QFile::encodeName(info.absolutePath()).constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QByteArray name = QFile::encodeName(info.fileName());
    struct stat old = {};
    if (!directory.isValid() ||
        ::fstatat(directory.fd(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        *errorString = systemErrorText();
        return false;
    }
    *errorString = replaceRefusal(directory.fd(), name, old);
    return errorString->isEmpty();
}

} // namespace AtomicFile
