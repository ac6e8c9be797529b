#include "paint/pixel_jobs.h"

#include <cfloat>
#include <cmath>

#include "common/panic.h"
#include "paint/pixel_loops.h"

namespace tamsel::paint {

void gather_strided_bytes(std::span<std::uint8_t> output, std::size_t chunk_len, std::size_t offset,
                          std::size_t count, std::size_t stride, std::span<const std::uint8_t> source,
                          std::size_t first) {
  if (count == 0) return;
  for_each_chunk(
      loop_runs_on_pool(LoopRule::Always, 0), first,
      [&](std::uint64_t g, std::span<std::uint8_t> chunk) {
        if (offset + count > chunk.size()) panic("gathered bytes outside their line");
        if (g + (count - 1) * stride >= source.size()) panic("gather reads outside its source");
        for (std::size_t j = 0; j < count; ++j) chunk[offset + j] = source[g + j * stride];
      },
      chunks(output, chunk_len));
}

void nearest_two_clusters(std::span<const std::uint8_t> flags, std::span<const float> colours,
                          std::span<const std::array<float, 3>> clusters, const ClusterLabelOutputs& out) {
  const std::size_t n = flags.size();
  if (clusters.size() > kMaxClusters) panic("more colour clusters than byte labels");
  if (colours.size() / 3 < n || out.label_a.size() < n || out.label_b.size() < n || out.distance_c.size() < n ||
      out.distance_d.size() < n)
    panic("cluster label arrays shorter than the pixels");
  for_each_chunk(
      loop_runs_on_pool(LoopRule::Always, n), 0,
      [&](std::uint64_t i, std::span<const std::uint8_t> flag) {
        const std::uint8_t f = flag[0];
        if (f == 0) return;
        const float* c = colours.data() + i * 3;
        std::uint8_t best = 255, second = 255;
        float best_d = FLT_MAX, second_d = FLT_MAX;
        for (std::size_t k = 0; k < clusters.size(); ++k) {
          const float d0 = c[0] - clusters[k][0], d1 = c[1] - clusters[k][1], d2 = c[2] - clusters[k][2];
          const float d = d0 * d0 + d1 * d1 + d2 * d2;
          if (d < best_d) {
            second = best, second_d = best_d;
            best = static_cast<std::uint8_t>(k), best_d = d;
          } else if (d < second_d) {
            second = static_cast<std::uint8_t>(k), second_d = d;
          }
        }
        // With no cluster these are sqrt(FLT_MAX), the largest float below 2^64.
        const float nearest_distance = std::sqrt(best_d), second_distance = std::sqrt(second_d);
        if (f & 128) {
          out.label_a[i] = best;
          out.label_b[i] = second;
          out.distance_c[i] = nearest_distance;
          out.distance_d[i] = second_distance;
        } else {
          out.label_b[i] = best;
          out.distance_c[i] = 0;
          out.distance_d[i] = nearest_distance;
        }
      },
      chunks(flags, 1));
}

}  // namespace tamsel::paint
