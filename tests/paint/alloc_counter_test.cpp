// The test binary's operator new, counting per thread. Kept in its own file so
// that no test body sees the replacement inlined.
#include <cstdlib>
#include <new>

#include "paint/alloc_counter.h"

namespace {
thread_local bool t_counting = false;
thread_local std::size_t t_allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
  if (t_counting) ++t_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (t_counting) ++t_allocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tamsel::paint {

AllocationCount::AllocationCount(bool counting) {
  t_allocations = 0;
  t_counting = counting;
}
AllocationCount::~AllocationCount() { t_counting = false; }
std::size_t AllocationCount::count() const { return t_allocations; }

}  // namespace tamsel::paint
