// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "LineReader.h"

#include "AtomicFile.h"
#include "SystemError.h"

#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

constexpr qsizetype BufferSize = 64 * 1024;

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five holes stay as Latin-1.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QChar cp1252(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? QChar(Cp1252High[byte - 0x80]) : QChar(byte);
}

// The length of the well-formed UTF-8 sequence at bytes[i] (Unicode's table of
// well-formed byte sequences: no overlong forms, no surrogates, nothing above U+10FFFF),
// or 0 when the byte there starts none.
int utf8SequenceLength(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes.at(k)); };
    const unsigned char lead = at(i);
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = at(i + k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

QString decodeLine(QByteArrayView bytes)
{
    // Stateless: a multi-byte sequence cut off at the end counts as an error instead of
    // being held back as state and dropped. The file's own byte order mark is gone by
    // now, so a U+FEFF at the start of a line is text.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;

    // A line with a stray byte, a Windows-1252 one typed into a UTF-8 file: what is valid
    // UTF-8 stays so, and only the bytes that are not become Windows-1252 characters. A
    // line written wholly in Windows-1252 comes out as before.
    text.clear();
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        if (byte < 0x80) {
            text += QChar(byte);
            ++i;
            continue;
        }
        const int length = utf8SequenceLength(bytes, i);
        if (length == 0) {
            text += cp1252(byte);
            ++i;
            continue;
        }
        char32_t codePoint = byte & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes.at(i + k)) & 0x3F);
        text += QChar::fromUcs4(codePoint);
        i += length;
    }
    return text;
}

} // namespace

LineReader::LineReader(const QString& path)
{
    m_fd = AtomicFile::openRegularFile(path, &m_errorString, &m_missing);
    if (m_fd >= 0 && ensureBuffered() && m_buffer.startsWith("\xEF\xBB\xBF"))
        m_position = 3;
}

LineReader::~LineReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LineReader::isOpen() const
{
    return m_fd >= 0;
}

bool LineReader::isMissing() const
{
    return m_missing;
}

QString LineReader::errorString() const
{
    return m_errorString;
}

bool LineReader::hasError() const
{
    return m_error;
}

// Makes sure at least one unread byte is in the buffer; false at the end or on an error.
bool LineReader::ensureBuffered()
{
    if (m_fd < 0 || m_error)
        return false;
    if (m_position < m_buffer.size())
        return true;
    m_bufferOffset += m_buffer.size();
    m_buffer.resize(BufferSize);
    ssize_t n = 0;
    do {
        n = ::read(m_fd, m_buffer.data(), static_cast<size_t>(BufferSize));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        m_error = true;
        m_errorString = systemErrorText();
        n = 0;
    }
    m_buffer.resize(n);
    m_position = 0;
    return n > 0;
}

bool LineReader::atEnd()
{
    return !ensureBuffered();
}

bool LineReader::nextLine(const std::function<void(QByteArrayView)>& visit)
{
    if (!ensureBuffered())
        return false;
    m_lineStart = m_bufferOffset + m_position;
    m_lineLength = 0;
    while (ensureBuffered()) {
        const char* begin = m_buffer.constData() + m_position;
        const char* end = m_buffer.constData() + m_buffer.size();
        const char* lineEnd =
            std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n'; });
        if (lineEnd != begin && visit)
            visit(QByteArrayView(begin, lineEnd - begin));
        m_lineLength += lineEnd - begin;
        m_position += lineEnd - begin;
        if (lineEnd == end)
            continue;
        ++m_position;
        if (*lineEnd == '\r' && ensureBuffered() && m_buffer.at(m_position) == '\n')
            ++m_position;
        break;
    }
    return !m_error;
}

QString LineReader::lineText()
{
    // Usually the line is still in the buffer; a long one is read again.
    if (m_lineStart >= m_bufferOffset)
        return decodeLine(
            QByteArrayView(m_buffer.constData() + (m_lineStart - m_bufferOffset), m_lineLength));
    QByteArray bytes(m_lineLength, Qt::Uninitialized);
    qint64 done = 0;
    while (done < m_lineLength) {
        const ssize_t n = ::pread(m_fd, bytes.data() + done,
                                  static_cast<size_t>(m_lineLength - done), m_lineStart + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_error = true;
            m_errorString = systemErrorText(n < 0 ? errno : EIO);
            bytes.truncate(done);
            break;
        }
        done += n;
    }
    return decodeLine(bytes);
}
