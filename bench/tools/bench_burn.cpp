// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// A CPU load: one busy thread per core (or as many as asked) for the given number of
// seconds, at the same priority as everything else.
//
//   bench_burn SECONDS [THREADS]

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_burn SECONDS [THREADS]\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    unsigned threads =
        argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : std::thread::hardware_concurrency();
    if (threads == 0)
        threads = 1;

    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::atomic<unsigned long long> total{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([end, &total] {
            // Integer work with a data dependency, so it cannot be optimised away; the clock
            // is read only every million steps.
            unsigned long long x = 88172645463325252ULL;
            unsigned long long steps = 0;
            while (std::chrono::steady_clock::now() < end) {
                for (int i = 0; i < 1000000; ++i) {
                    x ^= x << 13;
                    x ^= x >> 7;
                    x ^= x << 17;
                }
                steps += x & 1;
            }
            total += steps;
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    std::printf("%u threads, %llu\n", threads, total.load());
    return 0;
}
