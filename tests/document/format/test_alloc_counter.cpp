// Replaces the global allocation functions of the test program with counting
// ones (active only inside an AllocScope).
#include <cstdlib>
#include <new>

#include "document/format/alloc_counter.h"

namespace tamsel::format::test {
AllocStats& alloc_stats() {
  static AllocStats s;
  return s;
}
}  // namespace tamsel::format::test

namespace {
void note(std::size_t n) {
  auto& s = tamsel::format::test::alloc_stats();
  if (!s.active.load(std::memory_order_relaxed)) return;
  s.total += n;
  size_t cur = s.largest.load();
  while (n > cur && !s.largest.compare_exchange_weak(cur, n)) {
  }
}
void* counted(std::size_t n) {
  note(n);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
// The library's temporary buffers (stable_sort) use these; they must pair with
// the deletes below.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  note(n);
  return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  note(n);
  return std::malloc(n == 0 ? 1 : n);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
