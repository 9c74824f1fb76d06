// Splitting work over a few threads for large lists.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <thread>
#include <vector>

namespace kestrune {

// How many threads a large job may use.
inline size_t workerCount()
{
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1 : std::min(hardware, 8u);
}

// Runs job(k) for every k in [0, parts): part 0 on the calling thread, the
// others on threads of their own where the system gives them, else on the
// calling thread too. A job may throw std::bad_alloc and nothing else; the
// call then throws it once every part has ended.
template <typename Job>
void forEachPart(size_t parts, Job job)
{
    std::atomic<bool> outOfMemory{false};
    auto part = [&](size_t k) {
        try {
            job(k);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    };
    std::vector<std::thread> threads;
    size_t started = 1;
    try {
        threads.reserve(parts);
        for (; started < parts; ++started)
            threads.emplace_back(part, started);
    } catch (...) {
    }
    part(0);
    for (size_t k = started; k < parts; ++k)
        part(k);
    for (auto &t : threads)
        t.join();
    if (outOfMemory)
        throw std::bad_alloc();
}

}  // namespace kestrune
