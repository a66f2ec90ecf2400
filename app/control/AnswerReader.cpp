// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "AnswerReader.h"

#include "ProgramRules.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include <poll.h>
#include <unistd.h>

namespace {

using ProgramRules::MaxTextsSize;
using ProgramRules::WholeAnswerTimeoutMs;

// 2^53: every whole number up to it is exact in JSON's doubles.
constexpr long long LargestSize = 1LL << 53;

// Reads the first line of an answer, one field at a time.
class HeadText
{
public:
    // Keeps a view and no copy, so the text must outlive this object and the keys it gives out.
    explicit HeadText(std::string_view text) : m_text(text) {}

    bool atEnd()
    {
        skipSpace();
        return m_at == m_text.size();
    }

    // On a mismatch only white space has been passed, so the character is still there for another
    // try.
    bool take(char c)
    {
        skipSpace();
        if (m_at == m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }

    // A key in quotes, with no escape in it (the board writes none).
    std::optional<std::string_view> key()
    {
        // The view returned points into the text itself. After a failure the position may be past
        // the opening quote, so the caller has to give up on the line.
        if (!take('"'))
            return std::nullopt;
        const size_t end = m_text.find('"', m_at);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view found = m_text.substr(m_at, end - m_at);
        m_at = end + 1;
        return found;
    }

    // A whole number as JSON writes one (no sign, fraction, exponent or leading zero), at
    // most limit, which is at most LargestSize: the digits never overflow.
    std::optional<long long> wholeNumber(long long limit)
    {
        skipSpace();
        const size_t begin = m_at;
        long long number = 0;
        for (; m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9'; ++m_at) {
            number = number * 10 + (m_text[m_at] - '0');
            // Testing after each digit is what keeps the next multiplication in range: number is
            // at most 2^53 before it, and ten times that fits in a long long. With limit 255,
            // "256" goes 2, 25, 256 and is refused at the last digit.
            if (number > limit)
                return std::nullopt;
        }
        const size_t digits = m_at - begin;
        // "0" passes and "007" does not. In "1.5" the 1 is taken and the point is left, so the
        // caller's next take() fails.
        if (digits == 0 || (digits > 1 && m_text[begin] == '0'))
            return std::nullopt;
        return number;
    }

private:
    // JSON's white space.
    void skipSpace()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                        m_text[m_at] == '\r' || m_text[m_at] == '\n'))
            ++m_at;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

const std::string Running = std::string("the running ") + ProgramName::Name;

} // namespace

namespace AnswerReader {

// Accepts exactly one object with exit, out and err, each once and in any order, such as
// {"exit":0,"out":12,"err":5}. Three rounds that refuse unknown and repeated keys leave no way for
// one to be missing.
std::optional<Head> headFromLine(std::string_view line)
{
    HeadText text(line);
    if (!text.take('{'))
        return std::nullopt;
    Head head;
    unsigned seen = 0;
    for (int field = 0; field < 3; ++field) {
        if (field > 0 && !text.take(','))
            return std::nullopt;
        const std::optional<std::string_view> key = text.key();
        if (!key || !text.take(':'))
            return std::nullopt;
        // One bit for each key, so seen can tell a repeated one; 0 marks an unknown key. The exit
        // code stops at 255, the largest a process can give.
        const unsigned bit = *key == "exit" ? 1 : *key == "out" ? 2 : *key == "err" ? 4 : 0;
        const std::optional<long long> value = text.wholeNumber(bit == 1 ? 255 : LargestSize);
        if (bit == 0 || (seen & bit) || !value)
            return std::nullopt;
        seen |= bit;
        if (bit == 1)
            head.exitCode = int(*value);
        else if (bit == 2)
            head.outSize = *value;
        else
            head.errSize = *value;
    }
    if (!text.take('}') || !text.atEnd())
        return std::nullopt;
    return head;
}

bool waitFor(int fd, short events, int timeoutMs)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, timeoutMs);
        // A signal that interrupts poll is no answer, so the wait starts again. A closed or broken
        // connection also counts as ready, and the read that follows reports it.
        if (ready >= 0 || errno != EINTR)
            return ready > 0;
    }
}

// Both limits count from began, so an answer arriving in small pieces cannot stretch the wait.
// With began 1000, a timeout of 5000 and the clock at 4200, 1800 ms are left. Never negative,
// because poll would take that as waiting without end.
int remainingMs(long long began, int timeoutMs)
{
    const long long left = began + timeoutMs - monotonicMs();
    return left > 0 ? int(left) : 0;
}

std::string noAnswer(int answerTimeoutMs)
{
    char seconds[32];
    // %g drops needless zeros: 5000 ms reads as 5 and 2500 ms as 2.5.
    std::snprintf(seconds, sizeof seconds, "%g", answerTimeoutMs / 1000.0);
    return "no answer from " + Running + " within " + seconds +
           " s; it will not act on the command now";
}

// began must come from this same clock. It does not jump when the system time is set, so the
// limits hold then too.
long long monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Gives an empty string on success and otherwise the reason. *answer is written only at the very
// end, so a failure leaves it as it was.
std::string read(int fd, long long began, int answerTimeoutMs, Answer* answer)
{
    // 1. The first line: the exit code and the sizes of the two texts.
    std::string in;
    char chunk[65536];
    size_t end = std::string::npos;
    while (end == std::string::npos) {
        if (!waitFor(fd, POLLIN, remainingMs(began, answerTimeoutMs)))
            return noAnswer(answerTimeoutMs);
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // Nothing was lost in either case; the loop waits again with whatever time is left.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n < 0)
            return std::strerror(errno);
        if (n == 0)
            return Running + " closed the connection without an answer";
        in.append(chunk, size_t(n));
        end = in.find('\n');
        // Bounds what is kept in memory when the other side sends on without a line end.
        if (end == std::string::npos && in.size() > size_t(ProgramRules::MaxHeadSize))
            return "the answer is not understood";
    }
    const std::optional<Head> head = headFromLine(std::string_view(in).substr(0, end));
    if (!head)
        return "the answer is not understood";
    // A read can bring the start of the texts along with the first line, so what follows the line
    // end stays in the buffer.
    in.erase(0, end + 1);

    // 2. The texts, read whole before printing: a reader that pauses (a pager) must not
    // hold up the board. Each size is at most 2^53, so their sum is exact.
    const long long outSize = head->outSize;
    if (outSize + head->errSize > MaxTextsSize)
        return "the answer is larger than " + std::to_string(MaxTextsSize >> 20) +
               " MiB, more than " + ProgramName::Name + " ever sends";
    const size_t size = size_t(outSize + head->errSize);
    // More bytes than the head announced means that the sizes and the texts do not belong
    // together.
    if (in.size() > size)
        return "the answer is not understood";
    // The announced size is not reserved in full beyond 64 MiB; a larger answer makes the buffer
    // grow as its bytes really arrive.
    in.reserve(std::min<size_t>(size, size_t(64) << 20));
    while (in.size() < size) {
        if (!waitFor(fd, POLLIN, remainingMs(began, WholeAnswerTimeoutMs)))
            return "the answer did not come whole within " +
                   std::to_string(WholeAnswerTimeoutMs / 1000) + " s";
        // Asks for no more than is missing, so the buffer ends at exactly size bytes.
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, size - in.size()));
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return "the answer was cut short";
        in.append(chunk, size_t(n));
    }
    answer->exitCode = head->exitCode;
    // err must be copied out before the resize cuts it off. With sizes 12 and 5 the buffer holds
    // 17 bytes: err takes those from 12 on, and the first 12 are then moved into out without a
    // copy.
    answer->err = in.substr(size_t(outSize));
    in.resize(size_t(outSize));
    answer->out = std::move(in);
    return {};
}

} // namespace AnswerReader
