// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "FrontEnd.h"

#include "app/control/AnswerReader.h"
#include "app/control/ProgramRules.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using AnswerReader::remainingMs;
using AnswerReader::waitFor;
using ProgramRules::AnswerTimeoutMs;
using ProgramRules::AnswerTravelMs;

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash ? slash : 1);
}

bool isFile(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// As QDir::cleanPath on an absolute path: no ".", "..", or doubled slashes.
std::string cleanPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string clean;
    for (const std::string& part : parts)
        clean += '/' + part;
    return clean.empty() ? std::string("/") : clean;
}

// The option's name in "--name", "-name" or "--name=value"; empty for anything else.
std::string optionName(const std::string& argument)
{
    if (argument.size() < 2 || argument[0] != '-')
        return {};
    const size_t begin = argument[1] == '-' ? 2 : 1;
    return argument.substr(begin, argument.find('=') == std::string::npos
                                      ? std::string::npos
                                      : argument.find('=') - begin);
}

// The --data-dir given, as DataDirectory resolves it; nothing when none was given, and
// an empty string when the command line is not plain enough to tell here.
std::optional<std::string> givenDataDir(int argc, char* argv[])
{
    std::optional<std::string> found;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string name = optionName(argument);
        if (name != ProgramRules::DataDirOption) {
            // A value may look like an option ("--start --data-dir" is a title): leave
            // anything of the kind to the real parser.
            if (ProgramRules::takesValue(name) && argument.find('=') == std::string::npos &&
                i + 1 < argc && optionName(argv[i + 1]) == ProgramRules::DataDirOption)
                return std::string();
            continue;
        }
        if (found)
            return std::string();
        const size_t equals = argument.find('=');
        if (equals != std::string::npos)
            found = argument.substr(equals + 1);
        else if (i + 1 < argc)
            found = argv[++i];
        else
            return std::string();
        if (found->empty())
            return std::string();
    }
    if (found && (*found)[0] != '/') {
        char here[PATH_MAX];
        if (!::getcwd(here, sizeof here))
            return std::string();
        found = std::string(here) + '/' + *found;
    }
    if (found)
        found = cleanPath(*found);
    return found;
}

// As DataDirectory::resolve: the directory given, else beside a portable copy, else the
// user's data directory for an installed one (bin/ beside share/applications/); empty when
// an installed one has none.
std::string dataDirectory(int argc, char* argv[], const std::string& executable, bool* given)
{
    const std::optional<std::string> explicitDir = givenDataDir(argc, argv);
    *given = explicitDir.has_value();
    if (explicitDir)
        return *explicitDir;
    const std::string bin = directoryOf(executable);
    const bool installed = bin.size() >= 4 && bin.compare(bin.size() - 4, 4, "/bin") == 0 &&
                           isFile(bin + "/../" + ProgramRules::desktopEntry());
    if (!installed)
        return bin;
    const std::string data =
        ProgramRules::userDataDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    return data.empty() ? data : cleanPath(data);
}

// Whether the command line only starts a board: no command but --show-report, and no option
// but the data directory and Qt's own. Any other line is for the command program, which
// reads it with the program's one parser (and passes on to the window program one that
// turns out to start a board after all).
bool startsBoard(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string name = optionName(argument);
        const bool inlineValue = argument.find('=') != std::string::npos;
        if (ProgramRules::commandStartsBoard(name) && !inlineValue)
            continue;
        if (name != ProgramRules::DataDirOption &&
            !ProgramRules::isOneOf(name, ProgramRules::QtOptions))
            return false;
        if (!inlineValue)
            ++i;
    }
    return true;
}

bool isValidUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        }
        i += length;
    }
    return true;
}

std::string jsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

enum class Sent
{
    // Nothing reached the board: the window program may take the command over.
    NotSent,
    // The board had the request; the exit code is in hand.
    Answered,
};

// Sends the command line to the board and prints its answer. Anything that fails before the
// request has gone out is left to the window program, which says it as the program does.
Sent forward(int argc, char* argv[], const std::string& dataDir, int* exitCode)
{
    const std::string socketPath = dataDir + '/' + ProgramRules::socketName();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path)
        return Sent::NotSent;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    std::string request = "{\"arguments\":[";
    for (int i = 0; i < argc; ++i) {
        if (!isValidUtf8(argv[i]))
            return Sent::NotSent;
        request += (i ? "," : "") + jsonString(argv[i]);
    }
    const long long began = AnswerReader::monotonicMs();
    request += "],\"deadline\":" + std::to_string(began + AnswerTimeoutMs - AnswerTravelMs) + "}\n";
    if (request.size() > size_t(ProgramRules::MaxRequestSize)) {
        std::fprintf(stderr, "tallywick: %s\nTry 'tallywick --help'.\n",
                     ProgramRules::TooLongCommandLine);
        *exitCode = 2;
        return Sent::Answered;
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Sent::NotSent;
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if ((errno != EAGAIN && errno != EINTR) || remainingMs(began, AnswerTimeoutMs) == 0)
            return Sent::NotSent;
        ::usleep(2000);
    }
    ucred peer{};
    socklen_t peerLength = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0 ||
        peer.uid != ::getuid())
        return Sent::NotSent;

    const auto fail = [&](const std::string& why) {
        const std::string line = std::string("tallywick: ") + socketPath + ": " + why + "\n";
        writeAll(STDERR_FILENO, line.data(), line.size());
        *exitCode = 1;
        return Sent::Answered;
    };
    for (size_t sent = 0; sent < request.size();) {
        if (!waitFor(fd, POLLOUT, remainingMs(began, AnswerTimeoutMs)))
            return fail(AnswerReader::noAnswer(AnswerTimeoutMs));
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n < 0)
            return sent == 0 ? Sent::NotSent : fail(std::strerror(errno));
        sent += size_t(n);
    }

    AnswerReader::Answer answer;
    const std::string problem = AnswerReader::read(fd, began, AnswerTimeoutMs, &answer);
    if (!problem.empty())
        return fail(problem);
    if (!writeAll(STDOUT_FILENO, answer.out.data(), answer.out.size()))
        return fail("the output could not be written");
    writeAll(STDERR_FILENO, answer.err.data(), answer.err.size());
    *exitCode = answer.exitCode;
    return Sent::Answered;
}
// The program named that belongs to the front end: beside it, or where the install puts
// it. Empty when there is none; unusable names the first place that holds something else
// (a file that may not be run, a directory).
std::string companion(const std::string& executable, const char* name, std::string* unusable)
{
    const std::string here = directoryOf(executable);
    for (const std::string& place :
         {here + '/' + name, here + "/" TALLYWICK_PROGRAMS_FROM_BIN "/" + name}) {
        if (isFile(place) && ::access(place.c_str(), X_OK) == 0)
            return cleanPath(place);
        struct stat status;
        if (unusable->empty() && ::stat(place.c_str(), &status) == 0)
            *unusable = cleanPath(place);
    }
    return {};
}

} // namespace

namespace FrontEnd {

int run(int argc, char* argv[])
{
    char resolved[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (length <= 0) {
        std::fprintf(stderr, "tallywick: cannot find its own executable: %s\n",
                     std::strerror(errno));
        return 1;
    }
    const std::string executable(resolved, size_t(length));
    bool given = false;
    const std::string dataDir = dataDirectory(argc, argv, executable, &given);
    if (dataDir.empty() && !given) {
        std::fprintf(stderr, "tallywick: %s\n", ProgramRules::NoDataPlace);
        return 1;
    }

    // 1. A running board reads the command line and answers.
    int exitCode = 0;
    if (!dataDir.empty() && forward(argc, argv, dataDir, &exitCode) == Sent::Answered)
        return exitCode;

    // 2. A board start is the window program's, any other command line the command
    // program's, which loads no GUI library. The data directory resolved here goes with
    // it (in libexec/ it would resolve another). argv[0] stays as the user called it: ps,
    // the window's class and a session manager's restart see "tallywick".
    const bool board = startsBoard(argc, argv);
    const char* const name = board ? ProgramRules::BoardProgram : ProgramRules::CommandProgram;
    const char* const what = board ? "window program" : "command program";
    std::string unusable;
    const std::string program = companion(executable, name, &unusable);
    if (program.empty() && !unusable.empty()) {
        std::fprintf(stderr, "tallywick: the %s %s is not executable\n", what, unusable.c_str());
        return 1;
    }
    if (program.empty()) {
        std::fprintf(stderr, "tallywick: the %s %s is neither beside %s nor in %s\n", what, name,
                     executable.c_str(),
                     cleanPath(directoryOf(executable) + "/" TALLYWICK_PROGRAMS_FROM_BIN).c_str());
        return 1;
    }
    std::vector<char*> arguments{argv[0]};
    std::string dataDirOption = dataDir;
    std::string dataDirFlag = "--data-dir";
    if (!given) {
        arguments.push_back(dataDirFlag.data());
        arguments.push_back(dataDirOption.data());
    }
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    ::execv(program.c_str(), arguments.data());
    std::fprintf(stderr, "tallywick: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

} // namespace FrontEnd
