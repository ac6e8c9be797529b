#pragma once
// The data-parallel pool: a thin wrapper over the process-wide work-stealing
// pool, so that kernels never include the pool library's headers.
//
// Threads: callable from any thread. A call made from inside a pool task (or
// inside `run_with_pool_threads`) uses the pool that the calling thread belongs
// to; otherwise the global pool. Work given to `parallel_for_rows` must only
// write disjoint ranges; results must not depend on how the range is split.

#include <cstddef>
#include <functional>

namespace tamsel {

// Number of threads of the pool the calling thread belongs to; 1 while a
// `ScopedSerialPool` is alive on this thread.
std::size_t pool_thread_count();

// True when work of `size` units at or above `threshold` should be spread:
// the size reaches the threshold and the pool has at least 2 threads.
bool pool_should_spread(std::size_t size, std::size_t threshold);

// Runs fn(begin, end) over [0, count) in pieces of about `chunk` items (at
// least 1). Spreads the pieces over the pool when it has 2 or more threads,
// otherwise runs fn(0, count) on the calling thread.
void parallel_for_rows(std::size_t count, std::size_t chunk,
                       const std::function<void(std::size_t begin, std::size_t end)>& fn);

// Same as `parallel_for_rows` when `spread` is true; otherwise fn(0, count) on
// the calling thread. Kernels decide `spread` with `pool_should_spread`.
void for_rows(bool spread, std::size_t count, std::size_t chunk,
              const std::function<void(std::size_t begin, std::size_t end)>& fn);

// Runs fn on a pool of exactly `threads` threads (at least 1) and waits for it.
// Tests use it to compare serial and spread results on any machine.
void run_with_pool_threads(std::size_t threads, const std::function<void()>& fn);

// While alive, the calling thread reports a pool of one thread, so every kernel
// it calls runs serially. Not copyable; nests.
class ScopedSerialPool {
 public:
  ScopedSerialPool();
  ~ScopedSerialPool();
  ScopedSerialPool(const ScopedSerialPool&) = delete;
  ScopedSerialPool& operator=(const ScopedSerialPool&) = delete;
};

}  // namespace tamsel
