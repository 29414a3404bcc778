/*
 * Hands out task numbers from one shared counter to the caller's thread and to helper threads. The
 * first task that returns false or throws sets `ended`, so no thread claims another number.
 * Exceptions are stored per thread and rethrown only after every thread has finished.
 */
#include "fs/split_walk.hpp"

#include <algorithm>
#include <exception>
#include <thread>

namespace dw::fs {

bool run_side_by_side(std::size_t count, std::size_t threads,
                      FunctionRef<bool(std::size_t task, std::size_t thread, const std::atomic<bool>& ended)> task) {
    if (count == 0) return true;
    // Never more threads than tasks, and at least one: 3 tasks with 8 threads use 3, and 0 threads
    // still use 1.
    const std::size_t used = std::max<std::size_t>(1, std::min(threads, count));
    std::vector<std::exception_ptr> failures(used);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ended{false};
    auto work = [&](std::size_t thread) {
        try {
            for (;;) {
                const std::size_t at = next.fetch_add(1);
                if (at >= count || ended.load(std::memory_order_relaxed)) return;
                if (!task(at, thread, ended)) {
                    ended = true;
                    return;
                }
            }
        } catch (...) {
            failures[thread] = std::current_exception();
            ended = true;
        }
    };
    {
        // The jthreads join when this block ends, so `failures` and `ended` are read only after
        // every helper has stopped.
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < used; ++i) helpers.emplace_back(work, i);
        work(0);
    }
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
    return !ended.load();
}

}  // namespace dw::fs
