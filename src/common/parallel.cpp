#include "common/parallel.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>

namespace tamsel {
namespace {
thread_local int serial_depth = 0;
}  // namespace

ScopedSerialPool::ScopedSerialPool() { ++serial_depth; }
ScopedSerialPool::~ScopedSerialPool() { --serial_depth; }

std::size_t pool_thread_count() {
  if (serial_depth > 0) return 1;
  const int n = tbb::this_task_arena::max_concurrency();
  return n > 1 ? static_cast<std::size_t>(n) : 1;
}

bool pool_should_spread(std::size_t size, std::size_t threshold) {
  return size >= threshold && pool_thread_count() >= 2;
}

void parallel_for_rows(std::size_t count, std::size_t chunk,
                       const std::function<void(std::size_t, std::size_t)>& fn) {
  if (count == 0) return;
  if (pool_thread_count() < 2 || count <= 1) {
    fn(0, count);
    return;
  }
  const std::size_t grain = std::max<std::size_t>(chunk, 1);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, grain),
                    [&](const tbb::blocked_range<std::size_t>& r) { fn(r.begin(), r.end()); });
}

void for_rows(bool spread, std::size_t count, std::size_t chunk,
              const std::function<void(std::size_t, std::size_t)>& fn) {
  if (count == 0) return;
  if (spread) {
    parallel_for_rows(count, chunk, fn);
  } else {
    fn(0, count);
  }
}

void run_with_pool_threads(std::size_t threads, const std::function<void()>& fn) {
  const int n = static_cast<int>(std::clamp<std::size_t>(threads, 1, 256));
  tbb::task_arena arena(n);
  arena.execute([&] { fn(); });
}

}  // namespace tamsel
