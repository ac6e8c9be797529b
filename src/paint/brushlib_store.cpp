#include "paint/brushlib_store.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <system_error>

#include "common/utf.h"
#include "paint/brush_textures.h"
#include "paint/brushlib_records.h"
#include "platform/staging_file.h"
#include "settings/settings_file.h"

namespace tamsel::paint {

namespace {

// ---- reading

// A cursor over the file's bytes. Any malformed byte sets `bad`, after which
// every read gives zeros; the caller checks `bad` once per record list.
struct LibraryReader {
  std::span<const uint8_t> bytes;
  std::size_t at = 0;
  uint64_t items = 0;
  bool bad = false;

  bool take(void* out, std::size_t n) {
    if (bad || bytes.size() - at < n) {
      bad = true;
      std::memset(out, 0, n);
      return false;
    }
    std::memcpy(out, bytes.data() + at, n);
    at += n;
    return true;
  }
  template <typename T>
  T number() {
    T v{};
    uint8_t raw[sizeof(T)];
    if (take(raw, sizeof(T))) {
      uint64_t u = 0;
      for (std::size_t i = 0; i < sizeof(T); ++i) u |= uint64_t{raw[i]} << (8 * i);
      if constexpr (std::is_same_v<T, float>) {
        const auto bits = static_cast<uint32_t>(u);
        std::memcpy(&v, &bits, 4);
      } else {
        v = static_cast<T>(u);
      }
    }
    return v;
  }
  uint32_t u32() { return number<uint32_t>(); }
  uint64_t u64() { return number<uint64_t>(); }
  float f32() { return number<float>(); }
  bool boolean() {
    const auto b = number<uint8_t>();
    if (b > 1) bad = true;
    return b == 1;
  }
  uint32_t tag(uint32_t max) {
    const uint32_t t = u32();
    if (t > max) bad = true;
    return t;
  }
  // A byte run of `n` bytes, refused before copying when the file is shorter.
  std::vector<uint8_t> raw_bytes(uint64_t n) {
    if (bad || n > bytes.size() - at) {
      bad = true;
      return {};
    }
    std::vector<uint8_t> v(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    return v;
  }
  std::string text() {
    const std::vector<uint8_t> raw = raw_bytes(u64());
    std::string s(raw.begin(), raw.end());
    if (!is_valid_utf8(s)) bad = true;
    return s;
  }
  // A list count: at most 65,535, and all lists of a file add up to 1,000,000.
  uint64_t list_count() {
    const uint64_t n = u64();
    if (n > kMaxBrushRecords) bad = true;
    items += n;
    if (items > kMaxBrushLibraryItems) bad = true;
    return bad ? 0 : n;
  }
};

SharedTip read_tip(LibraryReader& r) {
  const uint64_t w = r.u64(), h = r.u64();
  std::vector<uint8_t> px = r.raw_bytes(r.u64());
  return tip_image_from_pixels(std::move(px), w, h);
}

SharedTip read_optional_tip(LibraryReader& r) { return r.boolean() ? read_tip(r) : nullptr; }

// A stored texture; `full` is the 9-field form, otherwise the 5-field form of
// versions 1 to 5 (no mode, no adjustment).
SharedTexture read_optional_texture(LibraryReader& r, bool full) {
  if (!r.boolean()) return nullptr;
  BrushTexture t;
  t.width = r.u64();
  t.height = r.u64();
  t.pixels = r.raw_bytes(r.u64());
  t.scale = r.f32();
  t.strength = r.f32();
  float brightness = 0, contrast = 0;
  bool invert = false;
  if (full) {
    t.mode = static_cast<TextureMode>(r.tag(2));
    brightness = r.f32();
    contrast = r.f32();
    invert = r.boolean();
  }
  uint64_t count = 0;
  if (__builtin_mul_overflow(t.width, t.height, &count) || count == 0 || count != t.pixels.size()) return nullptr;
  if (brightness != 0 || contrast != 0 || invert) apply_texture_adjustments(t, brightness, contrast, invert);
  return std::make_shared<const BrushTexture>(std::move(t));
}

void read_dynamics(LibraryReader& r, BrushDynamics& d) {
  d.by_pressure = r.boolean();
  if (r.tag(1) == 0) {
    d.curve = PressureCurve::make_gamma(r.f32());
  } else {
    const uint64_t n = r.u64();
    if (n > (r.bytes.size() - std::min(r.at, r.bytes.size())) / 8) r.bad = true;
    std::vector<CurvePoint> pts;
    for (uint64_t i = 0; i < n && !r.bad; ++i) {
      CurvePoint p;
      p.x = r.f32();
      p.y = r.f32();
      pts.push_back(p);
    }
    d.curve = PressureCurve::make_points(std::move(pts));
  }
  d.minimum = r.f32();
  d.speed = r.f32();
  d.tilt = r.f32();
  d.random = r.f32();
}

// The seven fields every record version starts with.
void read_leading_fields(LibraryReader& r, BrushData& b) {
  b.name = r.text();
  b.tip = read_optional_tip(r);
  b.size = r.f32();
  b.spacing = r.f32();
  b.hardness = r.f32();
  b.opacity = r.f32();
  b.flow = r.f32();
}

// The flat record of versions 1 to 5, completed to the stored form.
BrushData read_flat_record(LibraryReader& r, uint32_t version) {
  BrushData b;
  b.size_dynamics = {false, PressureCurve{}, 0.1f, 0, 0, 0};
  b.flow_dynamics = {false, PressureCurve{}, 0, 0, 0, 0};
  b.roundness_dynamics = {false, PressureCurve{}, 0, 0, 0, 0};
  read_leading_fields(r, b);
  b.size_dynamics.by_pressure = r.boolean();
  b.flow_dynamics.by_pressure = r.boolean();
  b.stabilizer = r.f32();
  b.paper_texture = read_optional_texture(r, false);
  b.dual_tip = read_optional_texture(r, false);
  b.scatter = r.f32();
  b.scatter_count = r.u32();
  b.paper_grain = r.f32();
  const bool follow_stroke = r.boolean();
  b.tip_orientation = follow_stroke ? 0 : 2;
  b.angle_jitter = r.f32();
  b.smudge = r.boolean();
  b.folder = r.text();
  b.angle = 0;
  b.roundness = 1;
  b.antialias = 0.5f;
  if (version >= 2) {
    b.roundness = r.f32();
    b.size_dynamics.random = r.f32();
  }
  if (version >= 3) {
    b.roundness_dynamics.random = r.f32();
    if (r.boolean()) b.tip_orientation = 1;
  }
  if (version >= 4) {
    b.size_dynamics.curve = PressureCurve::make_gamma(r.f32());
    b.size_dynamics.minimum = r.f32();
    b.taper_start = r.f32();
    b.taper_end = r.f32();
    b.size_dynamics.speed = r.f32();
  }
  if (version >= 5) {
    b.antialias = r.f32();
    b.post_correct = r.f32();
  }
  apply_stored_read_rules(b);
  return b;
}

// The stored 30-field record and the fields versions 7 to `version` added.
BrushData read_record(LibraryReader& r, uint32_t version) {
  BrushData b;
  read_leading_fields(r, b);
  read_dynamics(r, b.size_dynamics);
  read_dynamics(r, b.flow_dynamics);
  read_dynamics(r, b.roundness_dynamics);
  b.tip_orientation = static_cast<uint8_t>(r.tag(2));
  b.angle = r.f32();
  b.angle_jitter = r.f32();
  b.stabilizer = r.f32();
  b.paper_texture = read_optional_texture(r, true);
  b.dual_tip = read_optional_texture(r, true);
  b.scatter = r.f32();
  b.scatter_count = r.u32();
  b.paper_grain = r.f32();
  b.smudge = r.boolean();
  b.blur = r.boolean();
  b.folder = r.text();
  b.roundness = r.f32();
  b.taper_start = r.f32();
  b.taper_end = r.f32();
  b.antialias = r.f32();
  b.post_correct = r.f32();
  b.tip_inverted = r.boolean();
  b.tip_flipped_h = r.boolean();
  b.tip_flipped_v = r.boolean();
  for (float& v : b.stamp_color_jitter) v = r.f32();
  for (float& v : b.stroke_color_jitter) v = r.f32();
  apply_stored_read_rules(b);
  if (version >= 7) {
    b.stabilizer_speed_mode = static_cast<uint8_t>(r.tag(2));
    b.post_correct_curve = r.boolean() ? 1 : 0;
    b.post_correct_by_speed = r.boolean();
  }
  if (version >= 8) b.size_on_screen = r.boolean();
  if (version >= 9) {
    b.particle_size = r.f32();
    b.scatter_deviation = r.f32();
  }
  if (version >= 10) b.texture_rotation = r.f32();
  if (version >= 11) {
    b.random_flip_h = r.boolean();
    b.random_flip_v = r.boolean();
  }
  if (version >= 12) b.darken_overlap = r.boolean();
  if (version >= 13) {
    const uint64_t n = r.list_count();
    b.extra_tips.reserve(std::min<uint64_t>(n, 1024));
    for (uint64_t i = 0; i < n && !r.bad; ++i) {
      if (SharedTip t = read_tip(r)) b.extra_tips.push_back(std::move(t));
    }
  }
  if (version >= 14) b.blend_mode = blend_mode_from_stored(r.u32());
  if (version >= 15) b.tip_set_cycle = r.boolean();
  if (version >= 16) b.ribbon = r.boolean();
  if (version >= 17) {
    b.mix_amount = r.f32();
    b.mix_density = r.f32();
    b.mix_stretch = r.f32();
    b.mix_extra = r.f32();
    b.perceptual_mixing = r.boolean();
    b.mix_brightness = r.f32();
  }
  if (version >= 18) {
    b.auto_spacing = r.boolean();
    b.auto_spacing_coefficient = store_clamped(r.f32(), 0.25f, 2.0f, 1.0f);
  }
  if (version >= 19) b.tail_aggressiveness = store_clamped(r.f32(), 0, 1, 0);
  if (version >= 20) {
    b.stabilizer_delay = store_clamped(r.f32(), 0, 64, 0);
    const float extra = r.f32();
    b.stabilizer_extra = (!std::isfinite(extra) || extra <= 0) ? 0.15f : std::clamp(extra, 0.05f, 1.0f);
  }
  if (version >= 21) b.pack = clean_pack_name(r.text());
  return b;
}

std::vector<BrushData> read_record_list(LibraryReader& r, uint32_t version) {
  const uint64_t n = r.list_count();
  std::vector<BrushData> out;
  out.reserve(std::min<uint64_t>(n, 1024));
  for (uint64_t i = 0; i < n && !r.bad; ++i) {
    out.push_back(version <= 5 ? read_flat_record(r, version) : read_record(r, version));
  }
  return out;
}

// ---- writing

struct LibraryWriter {
  std::vector<uint8_t> out;
  template <typename T>
  void number(T v) {
    uint64_t u = 0;
    if constexpr (std::is_same_v<T, float>) {
      uint32_t bits = 0;
      std::memcpy(&bits, &v, 4);
      u = bits;
    } else {
      u = static_cast<uint64_t>(v);
    }
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  void u32(uint32_t v) { number(v); }
  void u64(uint64_t v) { number(v); }
  void f32(float v) { number(v); }
  void boolean(bool v) { out.push_back(v ? 1 : 0); }
  void bytes(const std::vector<uint8_t>& v) {
    u64(v.size());
    out.insert(out.end(), v.begin(), v.end());
  }
  void text(std::string_view s) {
    u64(s.size());
    out.insert(out.end(), s.begin(), s.end());
  }
};

void write_tip(LibraryWriter& w, const TipImage& t) {
  w.u64(t.width);
  w.u64(t.height);
  w.bytes(t.pixels);
}

void write_texture(LibraryWriter& w, const SharedTexture& t) {
  w.boolean(t != nullptr);
  if (!t) return;
  w.u64(t->width);
  w.u64(t->height);
  w.bytes(t->unadjusted_pixels ? *t->unadjusted_pixels : t->pixels);
  w.f32(t->scale);
  w.f32(t->strength);
  w.u32(static_cast<uint32_t>(t->mode));
  w.f32(t->brightness);
  w.f32(t->contrast);
  w.boolean(t->invert);
}

void write_dynamics(LibraryWriter& w, const BrushDynamics& d) {
  w.boolean(d.by_pressure);
  if (d.curve.kind == PressureCurve::Kind::gamma) {
    w.u32(0);
    w.f32(d.curve.gamma);
  } else {
    w.u32(1);
    w.u64(d.curve.points.size());
    for (const CurvePoint& p : d.curve.points) {
      w.f32(p.x);
      w.f32(p.y);
    }
  }
  w.f32(d.minimum);
  w.f32(d.speed);
  w.f32(d.tilt);
  w.f32(d.random);
}

float written_stabilizer_extra(float v) {
  return (!std::isfinite(v) || v <= 0) ? 0.15f : std::clamp(v, 0.05f, 1.0f);
}

void write_record(LibraryWriter& w, const BrushData& b, uint32_t version) {
  w.text(b.name);
  w.boolean(b.tip != nullptr);
  if (b.tip) write_tip(w, *b.tip);
  w.f32(b.size);
  w.f32(b.spacing);
  w.f32(b.hardness);
  w.f32(b.opacity);
  w.f32(b.flow);
  write_dynamics(w, b.size_dynamics);
  write_dynamics(w, b.flow_dynamics);
  write_dynamics(w, b.roundness_dynamics);
  w.u32(std::min<uint32_t>(b.tip_orientation, 2));
  w.f32(b.angle);
  w.f32(b.angle_jitter);
  w.f32(b.stabilizer);
  write_texture(w, b.paper_texture);
  write_texture(w, b.dual_tip);
  w.f32(b.scatter);
  w.u32(b.scatter_count);
  w.f32(b.paper_grain);
  w.boolean(b.smudge);
  w.boolean(b.blur);
  w.text(b.folder);
  w.f32(b.roundness);
  w.f32(b.taper_start);
  w.f32(b.taper_end);
  w.f32(b.antialias);
  w.f32(b.post_correct);
  w.boolean(b.tip_inverted);
  w.boolean(b.tip_flipped_h);
  w.boolean(b.tip_flipped_v);
  for (float v : b.stamp_color_jitter) w.f32(v);
  for (float v : b.stroke_color_jitter) w.f32(v);
  w.u32(std::min<uint32_t>(b.stabilizer_speed_mode, 2));
  w.boolean(b.post_correct_curve != 0);
  w.boolean(b.post_correct_by_speed);
  w.boolean(b.size_on_screen);
  w.f32(b.particle_size);
  w.f32(b.scatter_deviation);
  w.f32(b.texture_rotation);
  w.boolean(b.random_flip_h);
  w.boolean(b.random_flip_v);
  w.boolean(b.darken_overlap);
  w.u64(b.extra_tips.size());
  for (const SharedTip& t : b.extra_tips) {
    if (t) {
      write_tip(w, *t);
    } else {
      write_tip(w, TipImage{});
    }
  }
  w.u32(stored_blend_index(b.blend_mode));
  w.boolean(b.tip_set_cycle);
  w.boolean(b.ribbon);
  w.f32(b.mix_amount);
  w.f32(b.mix_density);
  w.f32(b.mix_stretch);
  w.f32(b.mix_extra);
  w.boolean(b.perceptual_mixing);
  w.f32(b.mix_brightness);
  if (version >= 18) {
    w.boolean(b.auto_spacing);
    w.f32(store_clamped(b.auto_spacing_coefficient, 0.25f, 2.0f, 1.0f));
  }
  if (version >= 19) w.f32(store_clamped(b.tail_aggressiveness, 0, 1, 0));
  if (version >= 20) {
    w.f32(store_clamped(b.stabilizer_delay, 0, 64, 0));
    w.f32(written_stabilizer_extra(b.stabilizer_extra));
  }
  if (version >= 21) w.text(clean_pack_name(b.pack));
}

// The lowest version that keeps every record's data.
uint32_t written_version(const std::vector<BrushData>& a, const std::vector<BrushData>& b) {
  auto any = [&](auto&& pred) {
    return std::any_of(a.begin(), a.end(), pred) || std::any_of(b.begin(), b.end(), pred);
  };
  if (any([](const BrushData& r) { return !clean_pack_name(r.pack).empty(); })) return 21;
  if (any([](const BrushData& r) {
        const bool delay = std::isfinite(r.stabilizer_delay) && r.stabilizer_delay > 0;
        const bool extra = std::isfinite(r.stabilizer_extra) && r.stabilizer_extra > 0 &&
                           std::clamp(r.stabilizer_extra, 0.05f, 1.0f) != 0.15f;
        return delay || extra;
      })) {
    return 20;
  }
  if (any([](const BrushData& r) {
        return std::isfinite(r.tail_aggressiveness) && std::clamp(r.tail_aggressiveness, 0.0f, 1.0f) > 0;
      })) {
    return 19;
  }
  if (any([](const BrushData& r) { return r.auto_spacing; })) return 18;
  return 17;
}

BrushLibraryLoad remember_protection(BrushLibraryLoad load) {
  set_brush_library_protected(std::holds_alternative<BrushLibraryProtected>(load));
  return load;
}

}  // namespace

BrushLibraryLoad read_brush_library_bytes(std::span<const uint8_t> bytes) {
  const BrushLibraryProtected unreadable{BrushLibraryProtected::Reason::unreadable, 0};
  if (bytes.size() < 12 || !std::equal(std::begin(kBrushLibraryMagic), std::end(kBrushLibraryMagic), bytes.begin())) {
    return unreadable;
  }
  LibraryReader r{bytes, 8};
  const uint32_t version = r.u32();
  if (version == 0) return unreadable;
  if (version > kNewestBrushLibraryVersion) {
    return BrushLibraryProtected{BrushLibraryProtected::Reason::newer_version, version};
  }
  BrushLibrary lib;
  lib.user_presets = read_record_list(r, version);
  if (version >= 6) lib.overrides = read_record_list(r, version);
  if (r.bad) return unreadable;
  return lib;
}

Result<std::vector<uint8_t>> encode_brush_library(const std::vector<BrushData>& user_presets,
                                                  const std::vector<BrushData>& modified_builtins) {
  auto refuse = [](const std::string& text) { return make_error(ErrorCode::limit, "encode refused: " + text); };
  if (user_presets.size() > kMaxBrushRecords || modified_builtins.size() > kMaxBrushRecords) {
    return refuse("brush record count exceeds limit " + std::to_string(kMaxBrushRecords));
  }
  uint64_t items = user_presets.size() + modified_builtins.size();
  for (const auto* list : {&user_presets, &modified_builtins}) {
    for (const BrushData& b : *list) {
      if (b.extra_tips.size() > kMaxBrushRecords) {
        return refuse("extra tip count exceeds limit " + std::to_string(kMaxBrushRecords));
      }
      items += b.extra_tips.size();
      if (items > kMaxBrushLibraryItems) {
        return refuse("decoded item count " + std::to_string(items) + " exceeds limit " +
                      std::to_string(kMaxBrushLibraryItems));
      }
    }
  }
  const uint32_t version = written_version(user_presets, modified_builtins);
  LibraryWriter w;
  w.out.assign(std::begin(kBrushLibraryMagic), std::end(kBrushLibraryMagic));
  w.u32(version);
  for (const auto* list : {&user_presets, &modified_builtins}) {
    w.u64(list->size());
    for (const BrushData& b : *list) write_record(w, b, version);
  }
  return std::move(w.out);
}

std::optional<std::filesystem::path> brush_library_path() {
  const std::optional<std::filesystem::path>& folder = settings::settings_folder();
  if (!folder) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  return *folder / "brushes.dat";
}

BrushLibraryLoad load_brush_library_from(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    const bool missing = !std::filesystem::exists(std::filesystem::symlink_status(file, ec));
    return remember_protection(missing ? BrushLibraryLoad{}
                                       : BrushLibraryProtected{BrushLibraryProtected::Reason::unreadable, 0});
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return remember_protection(BrushLibraryProtected{BrushLibraryProtected::Reason::unreadable, 0});
  return remember_protection(read_brush_library_bytes(bytes));
}

BrushLibraryLoad load_brush_library() {
  const auto path = brush_library_path();
  if (!path) return remember_protection(BrushLibraryLoad{});
  return load_brush_library_from(*path);
}

Status save_brush_library_to(const std::filesystem::path& file, const std::vector<BrushData>& user_presets,
                             const std::vector<BrushData>& modified_builtins) {
  if (brush_library_protected()) {
    return make_error(ErrorCode::unknown,
                      "the existing brushes.dat is protected because it is newer or could not be loaded safely");
  }
  auto bytes = encode_brush_library(user_presets, modified_builtins);
  if (!bytes) return bytes.error();
  const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (auto st = platform::save_bytes_via_staging_file(file, view); !st) {
    return make_error(st.error().code, "save failed: " + st.error().message);
  }
  return ok_status();
}

Status save_brush_library(const std::vector<BrushData>& user_presets,
                          const std::vector<BrushData>& modified_builtins) {
  const auto path = brush_library_path();
  if (!path) return make_error(ErrorCode::unknown, "settings directory is unavailable");
  return save_brush_library_to(*path, user_presets, modified_builtins);
}

}  // namespace tamsel::paint
