#pragma once
// Runs a computation once on a one-thread pool and once on an eight-thread
// pool, so a test can require the same bytes whatever the thread count.

#include <utility>

#include "common/parallel.h"

namespace tamsel::paint {

template <class Fn>
auto on_one_and_many_threads(Fn&& fn) {
  decltype(fn()) one{}, many{};
  run_with_pool_threads(1, [&] { one = fn(); });
  run_with_pool_threads(8, [&] { many = fn(); });
  return std::pair{std::move(one), std::move(many)};
}

}  // namespace tamsel::paint
