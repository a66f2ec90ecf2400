#include "TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five holes stay as Latin-1.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decode(const QByteArray& bytes)
{
    // Stateless: a multi-byte sequence cut off at the end counts as an error instead of
    // being held back as state and dropped.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;

    text.resize(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        text[i] = byte >= 0x80 && byte < 0xA0 ? QChar(Cp1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

// The rename is only durable once the directory entry is on disk too.
void syncDirectory(const QString& filePath)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

namespace TextFile {

std::optional<QStringList> readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;

    // CR LF, LF and a lone CR (old Mac files) each end a line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = decode(bytes).split(lineEnd);
    // A final line end closes the last line; it does not open another.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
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
    // The temporary file has a fixed name beside the target: a save cut short by a crash
    // leaves at most that one file, which the next save takes over. (QSaveFile picks a
    // new random name each time, and a crash between its link and rename leaves those
    // behind for good.)
    // A link is kept: what it points to is replaced.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    // An existing file that cannot be read (permissions, a disk error) may hold timers or
    // a note that never reached the screen: never replace it unseen.
    if (QFileInfo::exists(target) && !QFile(target).open(QIODevice::ReadOnly)) {
        *errorString = QStringLiteral("The existing file cannot be read, so it is not replaced.");
        return false;
    }
    const QString temporary = target + QStringLiteral(".saving");
    QFile file(temporary);
    const auto fail = [&](const QString& reason) {
        *errorString = reason;
        file.close();
        QFile::remove(temporary);
        return false;
    };
    const auto systemError = [] { return QString::fromLocal8Bit(std::strerror(errno)); };

    // 1. Write everything, checking each step: a full disk shows as a short write or a
    //    failed flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(file.error() != QFileDevice::NoError ? file.errorString() : systemError());
    // 2. Put the data on disk before the rename, so a power loss leaves old or new.
    if (::fsync(file.handle()) != 0)
        return fail(systemError());
    file.close();
    // 3. Rename over the old file in one step, then put the directory entry on disk.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) !=
        0)
        return fail(systemError());
    syncDirectory(target);
    return true;
}

} // namespace TextFile
