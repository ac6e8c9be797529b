#include "render/canvas_mips.h"

#include <algorithm>
#include <cmath>

namespace tamsel::render {

namespace {

constexpr std::uint32_t kMipTile = 256;

std::uint32_t ceil_shift(std::uint32_t v, std::uint32_t level) {
  return static_cast<std::uint32_t>((std::uint64_t{v} + (std::uint64_t{1} << level) - 1) >> level);
}

}  // namespace

std::uint32_t needed_mip_levels(float surface_width, float zoom, std::uint32_t canvas_width,
                                std::uint32_t level_count) {
  if (level_count < 2) return 0;
  const float scale = surface_width * zoom / static_cast<float>(std::max<std::uint32_t>(canvas_width, 1));
  if (!std::isfinite(scale) || !(scale > 0.0f)) return 0;
  const double wanted = std::floor(std::log2(std::max(1.0 / static_cast<double>(scale), 1.0)));
  const double saturated = std::min(wanted, 4294967295.0);
  return std::min(level_count - 1, static_cast<std::uint32_t>(saturated));
}

std::vector<DirtyRun> dirty_runs(std::span<const std::uint8_t> map, std::uint32_t columns) {
  std::vector<DirtyRun> runs;
  if (columns == 0) return runs;
  for (std::size_t i = 0; i < map.size(); ++i) {
    if (map[i] == 0) continue;
    const auto row = static_cast<std::uint32_t>(i / columns), column = static_cast<std::uint32_t>(i % columns);
    if (!runs.empty() && runs.back().row == row && runs.back().last + 1 == column) {
      runs.back().last = column;
    } else {
      runs.push_back({row, column, column});
    }
  }
  return runs;
}

std::optional<PixelRect> mip_run_rect(const DirtyRun& run, std::uint32_t level, std::uint32_t canvas_width,
                                      std::uint32_t canvas_height) {
  const std::uint64_t x0 = std::min<std::uint64_t>(std::uint64_t{run.first} * kMipTile, canvas_width);
  const std::uint64_t x1 = std::min<std::uint64_t>((std::uint64_t{run.last} + 1) * kMipTile, canvas_width);
  const std::uint64_t y0 = std::min<std::uint64_t>(std::uint64_t{run.row} * kMipTile, canvas_height);
  const std::uint64_t y1 = std::min<std::uint64_t>((std::uint64_t{run.row} + 1) * kMipTile, canvas_height);
  if (level >= 32) return std::nullopt;
  const std::uint32_t level_w = std::max<std::uint32_t>(canvas_width >> level, 1);
  const std::uint32_t level_h = std::max<std::uint32_t>(canvas_height >> level, 1);
  const std::uint32_t lx0 = std::min(static_cast<std::uint32_t>(x0 >> level), level_w);
  const std::uint32_t ly0 = std::min(static_cast<std::uint32_t>(y0 >> level), level_h);
  const std::uint32_t lx1 = std::min(ceil_shift(static_cast<std::uint32_t>(x1), level), level_w);
  const std::uint32_t ly1 = std::min(ceil_shift(static_cast<std::uint32_t>(y1), level), level_h);
  if (lx1 <= lx0 || ly1 <= ly0) return std::nullopt;
  return PixelRect{lx0, ly0, lx1 - lx0, ly1 - ly0};
}

void update_canvas_mips(gpu::CommandEncoder& encoder, StartupResources& r, bool enabled, bool document_shown,
                        float surface_width, float zoom, std::uint32_t canvas_width, std::uint32_t canvas_height) {
  const auto levels = static_cast<std::uint32_t>(r.canvas_level_views.size());
  if (!enabled || !document_shown || levels < 2) return;
  const std::uint32_t needed = needed_mip_levels(surface_width, zoom, canvas_width, levels);
  if (needed == 0 || r.canvas_level_dirty.size() < needed) return;
  const bool any = std::any_of(r.canvas_level_dirty.begin(), r.canvas_level_dirty.begin() + needed,
                               [](const auto& map) { return std::find(map.begin(), map.end(), 1) != map.end(); });
  if (!any) return;
  const auto columns = static_cast<std::uint32_t>((std::uint64_t{canvas_width} + kMipTile - 1) / kMipTile);
  for (std::uint32_t level = 1; level <= needed; ++level) {
    std::vector<std::uint8_t>& map = r.canvas_level_dirty[level - 1];
    const std::vector<DirtyRun> runs = dirty_runs(map, columns);
    if (runs.empty()) continue;
    std::fill(map.begin(), map.end(), 0);
    gpu::RenderPassEncoder pass = encoder.begin_render_pass(
        {"mip update", {{r.canvas_level_views[level], gpu::LoadOp::load, gpu::StoreOp::store, {}}}});
    pass.set_pipeline(r.pipelines.mipmap);
    pass.set_bind_group(0, r.canvas_mip_groups[level - 1]);
    for (const DirtyRun& run : runs) {
      const std::optional<PixelRect> rect = mip_run_rect(run, level, canvas_width, canvas_height);
      if (!rect) continue;
      pass.set_viewport(static_cast<float>(rect->x), static_cast<float>(rect->y), static_cast<float>(rect->width),
                        static_cast<float>(rect->height));
      pass.set_scissor_rect(rect->x, rect->y, rect->width, rect->height);
      pass.draw(3);
    }
    pass.end();
  }
}

}  // namespace tamsel::render
