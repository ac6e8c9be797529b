#pragma once
// Layer, folder and mask records of the document. Layers are move-only values
// with an explicit `clone()`; tiles inside them are shared, so a clone (for a
// history entry or a snapshot) copies no pixels. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "document/adjustment_compile.h"
#include "document/layer_payloads.h"
#include "document/tile_grid.h"

namespace tamsel::document {

// 8-bit blend mode code of layers, folders and effects.
enum class BlendMode : uint8_t {
  normal = 0, multiply, screen, overlay, darken, lighten, color_dodge, color_burn, linear_dodge,
  linear_burn, hard_light, soft_light, difference, exclusion, hue, saturation, color, luminosity,
  subtract, divide, vivid_light, linear_light, pin_light, hard_mix, darker_color, lighter_color,
  pass_through, dissolve, grain_merge, grain_extract, hard_mix_soft,
};
inline constexpr uint8_t kBlendModeCount = 31;
// The display name; "Normal" for a code outside 0..30.
std::string_view blend_mode_name(BlendMode mode);
// The mode of a stored code, or nothing for a code outside 0..30.
std::optional<BlendMode> blend_mode_from_code(uint8_t code);
// The index the blending shader knows a mode by: 0..25 as they are, Pass
// Through draws as Normal (0), and 27..30 follow on as 26..29.
uint32_t blend_mode_shader_index(BlendMode mode);

// A layer mask or a painted mask: slots over the layer grid (no occupancy)
// and its flag (`mask_enabled` for the mask).
struct LayerMask {
  TileSlots slots;
  bool enabled = true;
};

struct FolderMask {
  TileSlots slots;
  bool enabled = true;
};

struct Layer {
  uint64_t id = 0;
  std::string name;
  std::optional<uint64_t> folder;
  TileGrid pixels;
  std::optional<LayerMask> mask;
  std::optional<LayerMask> painted_mask;
  std::optional<VectorMaskData> vector_mask;
  std::optional<TextSettings> text;
  std::optional<VectorContent> vector_content;
  std::optional<VectorStrokes> vector_strokes;
  std::optional<CloneSource> clone_link;
  std::unique_ptr<LayerEffectState> effects;
  std::unique_ptr<FillLayerSettings> fill;
  std::unique_ptr<AdjustmentState> adjustment;
  std::unique_ptr<EmbeddedFile> embedded_file;
  std::shared_ptr<const RetainedTransform> retained_transform;
  std::unique_ptr<ColorizeSettings> colorize;
  float opacity = 1.0f;
  std::optional<uint8_t> color_label;
  bool visible = true;
  bool alpha_locked = false;
  bool clipped = false;
  bool locked = false;
  bool reference = false;
  BlendMode blend_mode = BlendMode::normal;

  Layer() = default;
  Layer(Layer&&) noexcept = default;
  Layer& operator=(Layer&&) noexcept = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // A copy sharing tiles, stroke and node records.
  Layer clone() const;
};

struct Folder {
  uint64_t id = 0;
  std::string name;
  std::optional<uint64_t> parent;
  float opacity = 1.0f;
  bool visible = true;
  BlendMode blend_mode = BlendMode::normal;
  std::optional<uint8_t> color_label;
  bool collapsed = false;
  friend bool operator==(const Folder&, const Folder&) = default;
};

bool is_plain_pixel_layer(const Layer& layer);

// An empty raster layer: every slot empty, default attributes. The occupancy
// is computed with `columns`.
Layer new_raster_layer(uint64_t id, std::string name, uint64_t slot_count, uint64_t columns);
// As `new_raster_layer`, every slot filled with the paper colour.
Layer new_paper_layer(TileDevice& tiles, const LinearRgba& paper, uint64_t id, std::string name,
                      uint64_t slot_count, uint64_t columns);

}  // namespace tamsel::document
