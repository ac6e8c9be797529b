#pragma once
// Small heavy steps of other operations, run through the shared loop scheme
// of `pixel_loops.h`: copying a column buffer back into destination lines,
// and labelling pixels with their two nearest colour clusters.
//
// Threads: callable from any thread; both run on the data-parallel pool and
// write only their own elements, so results do not depend on the thread
// count. Indices outside a buffer are broken invariants (panic).

#include <array>
#include <cstdint>
#include <span>

namespace tamsel::paint {

// For output chunk i (chunks of `chunk_len` bytes): bytes offset .. offset +
// count - 1 of the chunk receive source[g + j x stride] for j = 0 .. count - 1,
// with g = first + i. Count 0 writes nothing.
void gather_strided_bytes(std::span<std::uint8_t> output, std::size_t chunk_len, std::size_t offset,
                          std::size_t count, std::size_t stride, std::span<const std::uint8_t> source,
                          std::size_t first);

// The distance reported when there is no cluster: the largest float below 2^64.
inline constexpr float kNoClusterDistance = 1.8446742974e19f;
inline constexpr std::size_t kMaxClusters = 256;  // labels are bytes

// Per-pixel outputs of `nearest_two_clusters`, each as long as the flags.
struct ClusterLabelOutputs {
  std::span<std::uint8_t> label_a, label_b;
  std::span<float> distance_c, distance_d;
};

// For every pixel whose flag is not 0, finds the nearest and second-nearest
// cluster centre (squared distance; ties keep the earlier index). Flag with
// bit 128: A = nearest, B = second, C and D their distances. Other non-zero
// flags: B = nearest, C = 0, D = nearest distance, A untouched. Flag 0: no
// output is written. `colours` holds three floats per pixel.
void nearest_two_clusters(std::span<const std::uint8_t> flags, std::span<const float> colours,
                          std::span<const std::array<float, 3>> clusters, const ClusterLabelOutputs& out);

}  // namespace tamsel::paint
