#pragma once
// Counts the allocations the calling thread makes while an AllocationCount is
// alive (and counting), through the test binary's own operator new.

#include <cstddef>

namespace tamsel::paint {

class AllocationCount {
 public:
  explicit AllocationCount(bool counting = true);
  ~AllocationCount();
  std::size_t count() const;
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
};

}  // namespace tamsel::paint
