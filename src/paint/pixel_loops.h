#pragma once
// The one scheme every CPU pass over pixels, planes, rows or tiles shares: a
// buffer cut into chunks of a fixed element count, several buffers walked in
// step (chunk k of each belongs to the same row or pixel), each chunk handed
// with its absolute index to a body that writes only its own slices. The loop
// runs on the data-parallel pool or as a plain ascending loop on the calling
// thread; which one is decided by a `LoopRule`, evaluated at every call. Both
// call the same body on the same chunks, so the bytes written are identical.
//
// Threads: callable from any thread, also from a pool worker (it then helps
// with its own loop). The caller owns every buffer for the whole call; bodies
// read only the captured context and write only their own chunk. An exception
// thrown by a body on a pool thread reaches the caller; no partial result is
// returned.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

#include "common/panic.h"
#include "common/parallel.h"

namespace tamsel::paint {

// When a loop goes to the pool instead of the calling thread.
enum class LoopRule : std::uint8_t {
  Bytes,     // size = bytes of a whole RGBA8 buffer: at least 131,072 and T >= 2
  Area,      // size = width x height of the processed area: at least 32,768 and T >= 2
  Share,     // size = width x height: T >= 2 and size >= floor(262,144 / T)
  MaskArea,  // size = pixels of the mask rectangle: at least 65,536 and T >= 2
  Count,     // size = number of tiles: at least 8 (whatever T)
  Always,    // always on the pool
};

inline constexpr std::uint64_t kBytesRuleMin = 131'072;
inline constexpr std::uint64_t kAreaRuleMin = 32'768;
inline constexpr std::uint64_t kShareRuleBudget = 262'144;
inline constexpr std::uint64_t kMaskAreaRuleMin = 65'536;
inline constexpr std::uint64_t kCountRuleMin = 8;

// The thread count T of the pool the calling thread belongs to (at least 1).
std::size_t loop_thread_count();

// Whether a loop of `size` (in the rule's unit) runs on the pool now.
bool loop_runs_on_pool(LoopRule rule, std::uint64_t size);

// A buffer cut into consecutive chunks of `chunk` elements; the last chunk is
// shorter when the length is not a multiple of it.
template <class T>
struct ChunkView {
  std::span<T> data;
  std::size_t chunk = 1;

  std::size_t count() const { return data.empty() ? 0 : (data.size() + chunk - 1) / chunk; }
  std::span<T> operator[](std::size_t k) const {
    if (k >= count()) panic("chunk index outside its buffer");
    const std::size_t first = k * chunk;
    return data.subspan(first, std::min(chunk, data.size() - first));
  }
};

// A chunk size of 0 is a broken invariant: roots never pass it.
template <class T>
ChunkView<T> chunks(std::span<T> data, std::size_t chunk) {
  if (chunk == 0) panic("chunk size 0");
  return ChunkView<T>{data, chunk};
}

namespace pixel_loop_detail {

template <class... Views>
std::size_t zipped_count(const Views&... views) {
  std::size_t n = SIZE_MAX;
  ((n = std::min(n, views.count())), ...);
  return sizeof...(Views) == 0 ? 0 : n;
}

// Runs run(k) for k in [0, n): on the pool in pieces of whole chunks, or in
// ascending order on the calling thread.
template <class Run>
void run_chunks(bool on_pool, std::size_t n, Run&& run) {
  if (n == 0) return;
  if (!on_pool) {
    for (std::size_t k = 0; k < n; ++k) run(k);
    return;
  }
  parallel_for_rows(n, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) run(k);
  });
}

// The OR form over at most `limit` chunks of the zipped views.
template <class Body, class... Views>
bool any_of_first_chunks(bool on_pool, std::size_t limit, std::uint64_t first_index, Body&& body,
                         const Views&... views) {
  std::atomic<bool> any{false};
  const std::size_t n = std::min(limit, zipped_count(views...));
  run_chunks(on_pool, n, [&](std::size_t k) {
    if (body(first_index + k, views[k]...)) any.store(true, std::memory_order_relaxed);
  });
  return any.load();
}

}  // namespace pixel_loop_detail

// body(index, slice...) for every chunk of the zipped views (length of the
// shortest), index = first_index + k.
template <class Body, class... Views>
void for_each_chunk(bool on_pool, std::uint64_t first_index, Body&& body, const Views&... views) {
  const std::size_t n = pixel_loop_detail::zipped_count(views...);
  pixel_loop_detail::run_chunks(on_pool, n, [&](std::size_t k) { body(first_index + k, views[k]...); });
}

// The same with bodies that return whether they changed their chunk: the
// result is the OR over all chunks (false when there are none).
template <class Body, class... Views>
bool any_chunk(bool on_pool, std::uint64_t first_index, Body&& body, const Views&... views) {
  return pixel_loop_detail::any_of_first_chunks(on_pool, SIZE_MAX, first_index, body, views...);
}

// body(index) for index in [0, count), returning one value each; the values
// come back in index order whatever order the chunks ran in.
template <class R, class Body>
std::vector<R> collect_chunks(bool on_pool, std::size_t count, Body&& body) {
  std::vector<R> out(count);
  pixel_loop_detail::run_chunks(on_pool, count, [&](std::size_t k) { out[k] = body(k); });
  return out;
}

// One pixel (4 bytes) per chunk over a whole RGBA8 buffer, under the Bytes
// rule; bytes after the last whole pixel are not handed out.
template <class PixelFn>
void for_each_rgba_pixel(std::span<std::uint8_t> pixels, PixelFn&& fn) {
  const std::span<std::uint8_t> whole = pixels.first(pixels.size() / 4 * 4);
  for_each_chunk(loop_runs_on_pool(LoopRule::Bytes, pixels.size()), 0,
                 [&](std::uint64_t i, std::span<std::uint8_t> px) { fn(i, px.data()); }, chunks(whole, 4));
}

// The dab rows of a rectangle `width` pixels wide starting at row `y0`: chunk k
// of every view is row y0 + k (k < rows), handed to kernel(y, row slices...). The Area
// rule (width x rows) picks the pool; returns the OR of the kernels' change
// flags (false when there are no rows).
template <class Kernel, class... Views>
bool dab_row_loop(std::uint64_t y0, std::uint64_t rows, std::uint64_t width, Kernel&& kernel,
                  const Views&... views) {
  return pixel_loop_detail::any_of_first_chunks(loop_runs_on_pool(LoopRule::Area, width * rows),
                                                static_cast<std::size_t>(rows), y0, kernel, views...);
}

}  // namespace tamsel::paint
