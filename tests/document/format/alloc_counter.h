#pragma once
// Counts heap allocations while a scope is active, so tests can show that a
// forged count or length never makes a reader allocate beyond its budget.

#include <atomic>
#include <cstddef>

namespace tamsel::format::test {

struct AllocStats {
  std::atomic<bool> active{false};
  std::atomic<size_t> largest{0};
  std::atomic<size_t> total{0};
};
AllocStats& alloc_stats();

class AllocScope {
 public:
  AllocScope() {
    alloc_stats().largest = 0;
    alloc_stats().total = 0;
    alloc_stats().active = true;
  }
  ~AllocScope() { alloc_stats().active = false; }
  size_t largest() const { return alloc_stats().largest; }
  size_t total() const { return alloc_stats().total; }
};

}  // namespace tamsel::format::test
