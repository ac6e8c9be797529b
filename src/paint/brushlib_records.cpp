#include "paint/brushlib_records.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "common/utf.h"
#include "paint/brush_textures.h"
#include "paint/procedural_textures.h"

namespace tamsel::paint {

namespace {

void brushlib_read_dynamics(BrushDynamics& d) {
  d.curve = store_dynamics_curve(std::move(d.curve));
  d.minimum = std::clamp(d.minimum, 0.0f, 1.0f);
  d.speed = std::clamp(d.speed, 0.0f, 1.0f);
  d.tilt = std::clamp(d.tilt, 0.0f, 1.0f);
  d.random = std::clamp(d.random, 0.0f, 1.0f);
}

float brushlib_taper(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 200.0f) : 0.0f; }

}  // namespace

bool is_control_character(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t c = 0;
    const std::size_t n = decode_utf8_at(text, begin, c);
    if (!is_unicode_white_space(c)) break;
    begin += n;
  }
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    char32_t c = 0;
    i += decode_utf8_at(text, i, c);
    if (!is_unicode_white_space(c)) end = i;
  }
  return text.substr(begin, end - begin);
}

SharedTip tip_image_from_pixels(std::vector<uint8_t> pixels, uint64_t width, uint64_t height) {
  uint64_t count = 0;
  if (__builtin_mul_overflow(width, height, &count) || count == 0 || count != pixels.size()) return nullptr;
  return std::make_shared<const TipImage>(TipImage{std::move(pixels), width, height});
}

std::string clean_pack_name(std::string_view text) {
  const std::string_view trimmed = trim_unicode_space(text);
  std::string out;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < trimmed.size() && kept < 128;) {
    char32_t c = 0;
    const std::size_t n = decode_utf8_at(trimmed, i, c);
    if (!is_control_character(c)) {
      out.append(trimmed.substr(i, n));
      ++kept;
    }
    i += n;
  }
  return out;
}

uint32_t stored_blend_index(uint8_t blend_mode) {
  if (blend_mode <= 25) return blend_mode;
  if (blend_mode == 26) return 0;
  return std::min<uint32_t>(blend_mode, 30) - 1;
}

uint8_t blend_mode_from_stored(uint32_t stored) {
  if (stored <= 25) return static_cast<uint8_t>(stored);
  if (stored <= 29) return static_cast<uint8_t>(stored + 1);
  return 0;
}

void apply_stored_read_rules(BrushData& b) {
  brushlib_read_dynamics(b.size_dynamics);
  brushlib_read_dynamics(b.flow_dynamics);
  brushlib_read_dynamics(b.roundness_dynamics);
  b.angle = store_brush_angle(b.angle);
  b.angle_jitter = std::clamp(b.angle_jitter, 0.0f, 1.0f);
  b.scatter_count = store_scatter_count(b.scatter_count);
  b.taper_start = brushlib_taper(b.taper_start);
  b.taper_end = brushlib_taper(b.taper_end);
  b.smudge = b.smudge || b.blur;
  b.blur = false;
}

BrushData create_brush_from_mark_kind(BrushMarkKind kind) {
  static constexpr const char* kNames[kBrushMarkKindCount][2] = {
      {"Plain round", "Painting"}, {"Inking pen", "Inking"},  {"Pencil", "Pencils"},
      {"Paint brush", "Painting"}, {"Airbrush", "Airbrush"},  {"Spray / spatter", "Airbrush"},
      {"Chalk & charcoal", "Texture"}, {"Blender", "Blend"}};
  const auto k = static_cast<uint8_t>(kind) < kBrushMarkKindCount ? static_cast<uint8_t>(kind) : 0;
  BrushData b = default_brush();
  b.name = kNames[k][0];
  b.folder = kNames[k][1];
  const BrushDynamics flat{false, PressureCurve{}, 0, 0, 0, 0};
  switch (static_cast<BrushMarkKind>(k)) {
    case BrushMarkKind::plain_round: break;
    case BrushMarkKind::inking_pen:
      b.size = 8, b.spacing = 0.04f, b.hardness = 0.95f, b.stabilizer = 0.35f, b.taper_start = 4, b.taper_end = 14;
      b.size_dynamics = {true, PressureCurve::make_gamma(1.6f), 0, 0, 0, 0};
      b.flow_dynamics = flat;
      break;
    case BrushMarkKind::pencil:
      b.tip = std::make_shared<const TipImage>(generate_noisy_round_tip(40225, 0.45f));
      b.tip_orientation = 2, b.angle = 0, b.angle_jitter = 0.6f;
      b.size = 10, b.spacing = 0.06f, b.hardness = 0.9f, b.opacity = 0.9f, b.flow = 0.95f, b.stabilizer = 0.3f;
      b.paper_grain = 0.45f;
      break;
    case BrushMarkKind::paint_brush: b.size = 26, b.spacing = 0.05f, b.hardness = 0.7f; break;
    case BrushMarkKind::airbrush:
      b.size = 60, b.spacing = 0.03f, b.hardness = 0, b.flow = 0.08f;
      b.size_dynamics = flat;
      break;
    case BrushMarkKind::spray:
      b.tip_orientation = 0, b.angle = 0, b.angle_jitter = 1;
      b.size = 30, b.spacing = 0.2f, b.hardness = 0.55f, b.flow = 0.6f, b.scatter = 0.7f, b.scatter_count = 3;
      break;
    case BrushMarkKind::chalk:
      b.tip = std::make_shared<const TipImage>(generate_noisy_round_tip(15991, 0.9f));
      b.tip_orientation = 2, b.angle = 0, b.angle_jitter = 1;
      b.size = 24, b.spacing = 0.08f, b.hardness = 0.7f, b.opacity = 0.95f, b.paper_grain = 0.85f;
      break;
    case BrushMarkKind::blender:
      b.size = 36, b.spacing = 0.05f, b.hardness = 0.4f, b.flow = 0.5f, b.stabilizer = 0.45f, b.smudge = true;
      b.size_dynamics = flat;
      break;
  }
  return b;
}

std::string brush_folder_key(const BrushData& b) {
  return b.pack.empty() ? b.name : b.pack + '\x1F' + b.name;
}

ImportMergeResult add_imported_brushes(std::vector<BrushData>& presets,
                                       const std::map<std::string, std::string>& remembered_folders,
                                       std::size_t first_user, const std::optional<std::string>& pack_override,
                                       const std::optional<std::string>& folder_override,
                                       std::vector<BrushData> imported) {
  std::map<std::pair<std::string, std::string>, std::size_t> index;
  for (std::size_t i = first_user; i < presets.size(); ++i) index.emplace(std::pair{presets[i].pack, presets[i].name}, i);
  ImportMergeResult result;
  for (BrushData& record : imported) {
    if (pack_override) record.pack = clean_pack_name(*pack_override);
    const auto pair = std::pair{record.pack, record.name};
    if (const auto it = index.find(pair); it != index.end()) {
      record.folder = presets[it->second].folder;
      presets[it->second] = std::move(record);
      result.changed = true;
      result.last_index = it->second;
      continue;
    }
    auto remembered = remembered_folders.find(brush_folder_key(record));
    if (remembered == remembered_folders.end()) remembered = remembered_folders.find(record.name);
    if (remembered != remembered_folders.end()) {
      record.folder = remembered->second;
    } else if (folder_override) {
      record.folder = *folder_override;
    }
    if (record.folder == "Blend" && !record.blur) record.smudge = true;
    index.emplace(pair, presets.size());
    result.last_index = presets.size();
    presets.push_back(std::move(record));
    result.changed = true;
    ++result.added;
  }
  return result;
}

}  // namespace tamsel::paint
