// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Starts a program and reports how long it took from exec to the first mapping of one of its
// top-level windows, seen as a MapNotify on the root window of the X display.
//
//   bench_launch [--min-size W H] [--timeout MS] -- PROGRAM [ARGS...]
//
// Prints "pid P", then "mapped MS WINDOW X Y WIDTH HEIGHT" once the window is mapped, then
// stays until the program ends and exits with its status. Windows smaller than the minimum
// size (a tray icon) and windows of other processes are ignored.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern char** environ;

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* p)
{
    return Reply<T>(p, &std::free);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    auto r = reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

long windowPid(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom)
{
    auto r = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!r || xcb_get_property_value_length(r.get()) < 4)
        return -1;
    return *static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
}

int usage()
{
    std::fprintf(stderr, "usage: bench_launch [--min-size W H] [--timeout MS] -- PROGRAM...\n");
    return 2;
}

int exitStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace

int main(int argc, char* argv[])
{
    int minWidth = 100;
    int minHeight = 100;
    double timeoutMs = 30000;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (arg == "--min-size" && first + 2 < argc) {
            minWidth = std::atoi(argv[++first]);
            minHeight = std::atoi(argv[++first]);
        } else if (arg == "--timeout" && first + 1 < argc) {
            timeoutMs = std::atof(argv[++first]);
        } else {
            return usage();
        }
    }
    if (first >= argc)
        return usage();

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "bench_launch: cannot open the display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The round trip makes sure the event mask is in place before the program starts.
    std::free(xcb_request_check(
        c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask)));

    const double start = nowMs();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[first], nullptr, nullptr, argv + first, environ) != 0) {
        std::fprintf(stderr, "bench_launch: cannot start %s\n", argv[first]);
        return 2;
    }
    std::printf("pid %d\n", static_cast<int>(pid));
    std::fflush(stdout);

    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool mapped = false;
    for (;;) {
        const int waitMs = mapped ? -1 : static_cast<int>(start + timeoutMs - nowMs());
        if (!mapped && waitMs <= 0) {
            std::printf("timeout\n");
            std::fflush(stdout);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return 3;
        }
        // Once mapped only the program's end matters; without a pidfd, look every 10 ms.
        pollfd fds[2] = {{pidFd, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
        if (pidFd < 0)
            poll(fds + 1, mapped ? 0 : 1, mapped ? 10 : std::min(waitMs, 10));
        else
            poll(fds, mapped ? 1 : 2, waitMs);
        const double seen = nowMs();

        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (!mapped) {
                std::printf("exited %d\n", exitStatus(status));
                std::fflush(stdout);
            }
            return exitStatus(status);
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const auto e = reply(event);
            if (mapped || (e->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(e.get());
            if (map->override_redirect || windowPid(c, map->window, pidAtom) != pid)
                continue;
            auto g = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, map->window), nullptr));
            if (!g || g->width < minWidth || g->height < minHeight)
                continue;
            std::printf("mapped %.3f %u %d %d %u %u\n", seen - start, map->window, g->x, g->y,
                        g->width, g->height);
            std::fflush(stdout);
            mapped = true;
        }
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "bench_launch: lost the display\n");
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return 2;
        }
    }
}
