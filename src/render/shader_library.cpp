#include "render/shader_library.h"

#include <array>
#include <cstring>

namespace tamsel::render {
namespace {

const std::uint32_t kFullscreenVert[] = {
#include "shaders/fullscreen.vert.spv.inc"
};
const std::uint32_t kQuadVert[] = {
#include "shaders/quad.vert.spv.inc"
};
const std::uint32_t kRectVert[] = {
#include "shaders/rect.vert.spv.inc"
};
const std::uint32_t kComposeFrag[] = {
#include "shaders/compose.frag.spv.inc"
};
const std::uint32_t kComposeIsolatedFrag[] = {
#include "shaders/compose_isolated.frag.spv.inc"
};
const std::uint32_t kComposeStrokeFrag[] = {
#include "shaders/compose_stroke.frag.spv.inc"
};
const std::uint32_t kPlacementFrag[] = {
#include "shaders/placement.frag.spv.inc"
};
const std::uint32_t kBlurFrag[] = {
#include "shaders/blur.frag.spv.inc"
};
const std::uint32_t kMotionFrag[] = {
#include "shaders/motion.frag.spv.inc"
};
const std::uint32_t kMedianFrag[] = {
#include "shaders/median.frag.spv.inc"
};
const std::uint32_t kSharpenFrag[] = {
#include "shaders/sharpen.frag.spv.inc"
};
const std::uint32_t kTileDrawFrag[] = {
#include "shaders/tile_draw.frag.spv.inc"
};
const std::uint32_t kTileEraseFrag[] = {
#include "shaders/tile_erase.frag.spv.inc"
};
const std::uint32_t kCanvasDisplayFrag[] = {
#include "shaders/canvas_display.frag.spv.inc"
};
const std::uint32_t kBackgroundFrag[] = {
#include "shaders/background.frag.spv.inc"
};
const std::uint32_t kSelectionOverlayFrag[] = {
#include "shaders/selection_overlay.frag.spv.inc"
};
const std::uint32_t kCanvasEraseFrag[] = {
#include "shaders/canvas_erase.frag.spv.inc"
};
const std::uint32_t kTexturedRectFrag[] = {
#include "shaders/textured_rect.frag.spv.inc"
};
const std::uint32_t kTransformCommitFrag[] = {
#include "shaders/transform_commit.frag.spv.inc"
};
const std::uint32_t kLayerMaterializeFrag[] = {
#include "shaders/layer_materialize.frag.spv.inc"
};
const std::uint32_t kLayerResampleFrag[] = {
#include "shaders/layer_resample.frag.spv.inc"
};
const std::uint32_t kLayerMergeFrag[] = {
#include "shaders/layer_merge.frag.spv.inc"
};
const std::uint32_t kMaxStampFrag[] = {
#include "shaders/max_stamp.frag.spv.inc"
};
const std::uint32_t kSlotCopyFrag[] = {
#include "shaders/slot_copy.frag.spv.inc"
};
const std::uint32_t kBrushPreviewFrag[] = {
#include "shaders/brush_preview.frag.spv.inc"
};
const std::uint32_t kStrokePreviewFrag[] = {
#include "shaders/stroke_preview.frag.spv.inc"
};
const std::uint32_t kMipDownsampleFrag[] = {
#include "shaders/mip_downsample.frag.spv.inc"
};
const std::uint32_t kTileCommitBlendFrag[] = {
#include "shaders/tile_commit_blend.frag.spv.inc"
};
const std::uint32_t kTileCommitWriteFrag[] = {
#include "shaders/tile_commit_write.frag.spv.inc"
};
const std::uint32_t kTileCommitMaskWriteFrag[] = {
#include "shaders/tile_commit_mask_write.frag.spv.inc"
};
const std::uint32_t kComposeAdjustmentFrag[] = {
#include "shaders/compose_adjustment.frag.spv.inc"
};
const std::uint32_t kComposeStrokeCanvasFrag[] = {
#include "shaders/compose_stroke_canvas.frag.spv.inc"
};
const std::uint32_t kTransformResampleFrag[] = {
#include "shaders/transform_resample.frag.spv.inc"
};
const std::uint32_t kTransformComposeFrag[] = {
#include "shaders/transform_compose.frag.spv.inc"
};
const std::uint32_t kSelectionEraseFrag[] = {
#include "shaders/selection_erase.frag.spv.inc"
};

struct ShaderEntry {
  const char* name;
  std::span<const std::uint32_t> words;
};

const std::array<ShaderEntry, kShaderCount> kShaders = {{
    {"fullscreen.vert", kFullscreenVert},
    {"quad.vert", kQuadVert},
    {"rect.vert", kRectVert},
    {"compose.frag", kComposeFrag},
    {"compose_isolated.frag", kComposeIsolatedFrag},
    {"compose_stroke.frag", kComposeStrokeFrag},
    {"placement.frag", kPlacementFrag},
    {"blur.frag", kBlurFrag},
    {"motion.frag", kMotionFrag},
    {"median.frag", kMedianFrag},
    {"sharpen.frag", kSharpenFrag},
    {"tile_draw.frag", kTileDrawFrag},
    {"tile_erase.frag", kTileEraseFrag},
    {"canvas_display.frag", kCanvasDisplayFrag},
    {"background.frag", kBackgroundFrag},
    {"selection_overlay.frag", kSelectionOverlayFrag},
    {"canvas_erase.frag", kCanvasEraseFrag},
    {"textured_rect.frag", kTexturedRectFrag},
    {"transform_commit.frag", kTransformCommitFrag},
    {"layer_materialize.frag", kLayerMaterializeFrag},
    {"layer_resample.frag", kLayerResampleFrag},
    {"layer_merge.frag", kLayerMergeFrag},
    {"max_stamp.frag", kMaxStampFrag},
    {"slot_copy.frag", kSlotCopyFrag},
    {"brush_preview.frag", kBrushPreviewFrag},
    {"stroke_preview.frag", kStrokePreviewFrag},
    {"mip_downsample.frag", kMipDownsampleFrag},
    {"tile_commit_blend.frag", kTileCommitBlendFrag},
    {"tile_commit_write.frag", kTileCommitWriteFrag},
    {"tile_commit_mask_write.frag", kTileCommitMaskWriteFrag},
    {"compose_adjustment.frag", kComposeAdjustmentFrag},
    {"compose_stroke_canvas.frag", kComposeStrokeCanvasFrag},
    {"transform_resample.frag", kTransformResampleFrag},
    {"transform_compose.frag", kTransformComposeFrag},
    {"selection_erase.frag", kSelectionEraseFrag},
}};

}  // namespace

std::span<const std::uint32_t> shader_spirv(ShaderId id) { return kShaders.at(static_cast<std::size_t>(id)).words; }

const char* shader_name(ShaderId id) { return kShaders.at(static_cast<std::size_t>(id)).name; }

gpu::ShaderModule create_shader_module(gpu::Device& device, ShaderId id) {
  return device.create_shader_module(shader_name(id), shader_spirv(id));
}

namespace {

// splitmix64: one 64-bit word of keystream per step.
std::uint64_t next_key(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void apply_keystream(std::uint64_t seed, std::span<std::uint8_t> bytes) {
  std::uint64_t state = seed;
  for (std::size_t at = 0; at < bytes.size(); at += 8) {
    const std::uint64_t key = next_key(state);
    for (std::size_t i = 0; i < 8 && at + i < bytes.size(); ++i) {
      bytes[at + i] ^= static_cast<std::uint8_t>(key >> (8 * i));
    }
  }
}

// Length of the valid UTF-8 sequence at `at`, or 0 when it is not one (then
// `bad` gets the length of the maximal invalid prefix to replace, at least 1).
std::size_t utf8_sequence(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t& bad) {
  const std::uint8_t c = b[at];
  bad = 1;
  if (c < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= b.size()) return 0;
    const std::uint8_t t = b[at + i];
    const std::uint8_t min = i == 1 ? lo : 0x80;
    const std::uint8_t max = i == 1 ? hi : 0xBF;
    if (t < min || t > max) return 0;
    bad = i + 1;
  }
  return length;
}

}  // namespace

std::string unscramble_stored_text(std::span<const std::uint8_t> blob) {
  if (blob.size() < 8) return {};
  std::uint64_t seed = 0;
  for (std::size_t i = 0; i < 8; ++i) seed |= std::uint64_t{blob[i]} << (8 * i);
  std::vector<std::uint8_t> bytes(blob.begin() + 8, blob.end());
  apply_keystream(seed, bytes);
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t bad = 1;
    const std::size_t length = utf8_sequence(bytes, at, bad);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      at += bad;
    } else {
      text.append(reinterpret_cast<const char*>(&bytes[at]), length);
      at += length;
    }
  }
  return text;
}

std::vector<std::uint8_t> scramble_text(std::string_view text, std::uint64_t seed) {
  std::vector<std::uint8_t> out(8 + text.size());
  for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(seed >> (8 * i));
  std::memcpy(out.data() + 8, text.data(), text.size());
  apply_keystream(seed, std::span<std::uint8_t>(out).subspan(8));
  return out;
}

}  // namespace tamsel::render
