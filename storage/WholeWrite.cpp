// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "WholeWrite.h"

#include <cerrno>

#include <unistd.h>

// Loops over partial writes, moving data, size and, when given, the offset on by the bytes taken:
// of 10 bytes with 4 taken, 6 remain at data + 4. Empty bytes return true without a system call.
bool writeWhole(int fd, QByteArrayView bytes, std::optional<qint64> offset)
{
    const char* data = bytes.data();
    qsizetype size = bytes.size();
    while (size > 0) {
        const ssize_t n = offset ? ::pwrite(fd, data, size_t(size), off_t(*offset))
                                 : ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
        if (offset)
            *offset += n;
    }
    return true;
}
