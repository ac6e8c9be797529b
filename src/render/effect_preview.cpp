#include "render/effect_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "common/panic.h"
#include "render/flattened_image.h"

namespace tamsel::render {

namespace {

Error preview_failure(const char* text) { return make_error(ErrorCode::invalid, text); }

// The layers with `id`: none, the one, or a sign that there are several.
struct LayerLookup {
  const document::Layer* layer = nullptr;
  bool duplicated = false;
};

LayerLookup find_preview_layer(std::span<const document::Layer> layers, std::uint64_t id) {
  LayerLookup found;
  for (const document::Layer& l : layers) {
    if (l.id != id) continue;
    if (found.layer) {
      found.duplicated = true;
      return found;
    }
    found.layer = &l;
  }
  return found;
}

bool preview_mul_checked(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_mul_overflow(a, b, &out); }
bool preview_add_checked(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_add_overflow(a, b, &out); }

// floor or ceil of a rectangle edge as a pixel index: negative (and NaN) give
// 0, values past the 64-bit range saturate.
std::uint64_t rect_edge_to_pixel(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(v);
}

}  // namespace

std::uint64_t effect_output_count(const LiveEffectStack& stack) {
  std::uint64_t n = 0;
  for (const std::uint32_t length : stack.effect_list_lengths) n += length;
  return n + (stack.single_effect ? 1 : 0) + (stack.bevel ? 2 : 0);
}

std::uint64_t effect_render_image_count(const LiveEffectStack& stack) {
  return effect_output_count(stack) + stack.drop_shadows + (stack.bevel ? 3 : 0) + 8;
}

Result<EffectPreviewPlan> plan_effect_preview(std::span<const document::Layer> layers,
                                              std::span<const std::uint64_t> owners, std::uint32_t width,
                                              std::uint32_t height, std::uint64_t base_images,
                                              const LiveEffectModel& model) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels == 0) return preview_failure("the canvas dimensions are invalid");
  std::uint64_t canvas_bytes = 0;
  if (!preview_mul_checked(pixels, 4, canvas_bytes)) return preview_failure("the canvas byte length overflows");
  const std::unordered_set<std::uint64_t> owner_set(owners.begin(), owners.end());
  if (owner_set.size() != owners.size()) return preview_failure("an effect owner was requested more than once");

  EffectPreviewPlan plan;
  std::uint64_t workspace = 0;
  if (!preview_mul_checked(base_images, canvas_bytes, workspace)) {
    return preview_failure("the effect-preview workspace overflows");
  }
  std::unordered_set<std::uint64_t> planned_outputs;
  for (const std::uint64_t owner_id : owners) {
    const LayerLookup owner = find_preview_layer(layers, owner_id);
    if (!owner.layer) return preview_failure("an effect owner no longer exists");
    if (owner.duplicated) return preview_failure("an effect owner id is duplicated");
    std::optional<LiveEffectStack> effects = model.live_effects(*owner.layer);
    if (!effects) continue;
    const std::uint64_t outputs = effect_output_count(*effects);
    if (outputs == 0) continue;
    if (!model.validate(*effects) || effects->outputs.size() != outputs) {
      return preview_failure("the effect model does not match its generated layers");
    }
    std::uint64_t render_bytes = 0, output_bytes = 0;
    if (!preview_mul_checked(effect_render_image_count(*effects), canvas_bytes, render_bytes)) {
      return preview_failure("the effect-render workspace overflows");
    }
    if (!preview_mul_checked(outputs, canvas_bytes, output_bytes)) {
      return preview_failure("the effect-preview output workspace overflows");
    }
    if (!preview_add_checked(workspace, render_bytes, workspace) || !preview_add_checked(workspace, output_bytes, workspace)) {
      return preview_failure("the effect-preview workspace overflows");
    }
    for (const std::uint64_t id : effects->outputs) {
      if (owner_set.contains(id) || !planned_outputs.insert(id).second) {
        return preview_failure("an effect output id is duplicated or points at an owner");
      }
      const LayerLookup generated = find_preview_layer(layers, id);
      if (!generated.layer) return preview_failure("a generated effect layer no longer exists");
      // The document's plain-pixel test leaves masks to its callers; a
      // generated layer must have none.
      if (generated.duplicated || !document::is_plain_pixel_layer(*generated.layer) || generated.layer->mask ||
          model.live_effects(*generated.layer)) {
        return preview_failure("a generated effect layer is not an independent raster layer");
      }
    }
    EffectPreviewEntry entry;
    entry.owner = owner_id;
    entry.outputs = effects->outputs;
    entry.effects = std::move(*effects);
    plan.entries.push_back(std::move(entry));
  }
  if (workspace > kEffectPreviewWorkspaceLimit) {
    return preview_failure("the effect-preview workspace exceeds the safe memory limit");
  }
  plan.workspace_bytes = workspace;
  return plan;
}

Result<std::vector<EffectPreviewOutput>> render_effect_preview_outputs(
    std::span<const EffectPreviewEntry> entries, std::span<const std::vector<std::uint8_t>> sources,
    std::uint32_t width, std::uint32_t height, const LiveEffectModel& model) {
  if (sources.size() != entries.size()) {
    return preview_failure("the prospective owner source count does not match the preview plan");
  }
  std::uint64_t canvas_bytes = 0;
  if (!preview_mul_checked(std::uint64_t{width} * height, 4, canvas_bytes)) {
    return preview_failure("the prospective owner byte length overflows");
  }
  std::vector<EffectPreviewOutput> out;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const EffectPreviewEntry& entry = entries[e];
    if (sources[e].size() != canvas_bytes) {
      return preview_failure("a prospective owner source has the wrong byte length");
    }
    auto rendered = model.rasterize(entry.effects, sources[e], width);
    if (!rendered) return std::move(rendered).error();
    if (rendered->size() != entry.outputs.size()) {
      return preview_failure("the effect renderer returned the wrong number of output slots");
    }
    for (std::size_t i = 0; i < entry.outputs.size(); ++i) {
      EffectPreviewOutput output;
      output.layer = entry.outputs[i];
      output.pixels = std::move((*rendered)[i]);
      // The model's images are canvas-sized; scan only what is there.
      const auto rows = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(height, width == 0 ? 0 : output.pixels.size() / (std::uint64_t{width} * 4)));
      const AlphaBounds b = alpha_bounds(output.pixels, width, 0, 0, rows, width);
      if (b.right > b.left) {
        output.bounds = PixelBounds{static_cast<std::uint32_t>(b.left), static_cast<std::uint32_t>(b.top),
                                    static_cast<std::uint32_t>(b.right - 1), static_cast<std::uint32_t>(b.bottom - 1)};
      }
      out.push_back(std::move(output));
    }
  }
  return out;
}

RgbaRect crop_rgba_to_rect(std::span<const std::uint8_t> image, std::uint32_t width, std::uint32_t height,
                           float left, float top, float right, float bottom) {
  const std::uint64_t l = rect_edge_to_pixel(std::floor(double{left}));
  const std::uint64_t t = rect_edge_to_pixel(std::floor(double{top}));
  const std::uint64_t r = rect_edge_to_pixel(std::ceil(double{right}));
  const std::uint64_t b = rect_edge_to_pixel(std::ceil(double{bottom}));
  RgbaRect crop;
  crop.x = static_cast<std::uint32_t>(std::min<std::uint64_t>(l, width == 0 ? 0 : width - 1));
  crop.y = static_cast<std::uint32_t>(std::min<std::uint64_t>(t, height == 0 ? 0 : height - 1));
  const std::uint64_t end_x = std::min(std::max<std::uint64_t>(r, crop.x + 1ull), std::max<std::uint64_t>(width, crop.x + 1ull));
  const std::uint64_t end_y = std::min(std::max<std::uint64_t>(b, crop.y + 1ull), std::max<std::uint64_t>(height, crop.y + 1ull));
  crop.width = static_cast<std::uint32_t>(end_x - crop.x);
  crop.height = static_cast<std::uint32_t>(end_y - crop.y);
  crop.pixels.assign(std::size_t{crop.width} * crop.height * 4, 0);
  const std::uint64_t columns = std::min<std::uint64_t>(crop.width, width > crop.x ? width - crop.x : 0);
  for (std::uint32_t row = 0; row < crop.height; ++row) {
    const std::uint64_t from = ((std::uint64_t{crop.y} + row) * width + crop.x) * 4;
    if (from >= image.size()) break;
    const std::uint64_t bytes = std::min<std::uint64_t>(columns * 4, image.size() - from);
    std::memcpy(crop.pixels.data() + std::size_t{row} * crop.width * 4, image.data() + from, bytes);
  }
  return crop;
}

std::vector<std::uint8_t> place_rgba_rect_on_canvas(std::uint32_t x, std::uint32_t y, std::uint32_t rect_width,
                                                    std::uint32_t rect_height, std::span<const std::uint8_t> pixels,
                                                    std::uint32_t width, std::uint32_t height) {
  std::uint64_t canvas_bytes = 0;
  if (!preview_mul_checked(std::uint64_t{width} * height, 4, canvas_bytes) || canvas_bytes > SIZE_MAX) {
    panic("canvas byte length fits in memory");
  }
  std::vector<std::uint8_t> canvas(canvas_bytes, 0);
  if (x >= width) return canvas;
  const std::uint64_t columns = std::min<std::uint64_t>(rect_width, width - x);
  const std::uint64_t source_row = std::uint64_t{rect_width} * 4;
  for (std::uint64_t row = 0; row < rect_height && std::uint64_t{y} + row < height; ++row) {
    const std::uint64_t from = row * source_row;
    if (from >= pixels.size()) break;
    const std::uint64_t bytes = std::min<std::uint64_t>(columns * 4, pixels.size() - from);
    std::memcpy(canvas.data() + ((std::uint64_t{y} + row) * width + x) * 4, pixels.data() + from, bytes);
  }
  return canvas;
}

std::vector<std::pair<std::uint64_t, document::TileRef>> tiles_from_snapshot_entries(
    document::TileDevice& tiles, const document::TileSnapshotList& entries) {
  std::vector<std::pair<std::uint64_t, document::TileRef>> out;
  out.reserve(entries.size());
  for (const document::TileSnapshotItem& item : entries) {
    out.emplace_back(item.slot, document::tile_from_snapshot_item(tiles, item));
  }
  return out;
}

}  // namespace tamsel::render
