#include "paint/brushlib_shared.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/panic.h"
#include "common/utf.h"
#include "paint/brushlib_records.h"

namespace tamsel::paint {

namespace {

void shared_put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t shared_get_u32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The last component of a path as text; none for "..", a root or a prefix.
std::optional<std::string> shared_file_name(const std::filesystem::path& path) {
  const std::string s = path.string();
  const std::size_t cut = s.find_last_of("/\\");
  std::string name = cut == std::string::npos ? s : s.substr(cut + 1);
  if (name.empty() || name == "..") return std::nullopt;
  if (!is_valid_utf8(name)) name = utf16_to_utf8(utf8_to_utf16(name));
  return name;
}

// One output position of a tent resample: the first source index and the
// normalised weights of the sources from there on.
struct TentTaps {
  std::size_t first = 0;
  std::vector<float> weights;
};

// The tent kernel's taps for shrinking `from` samples to `to`; the kernel's
// support widens with the reduction so that every source sample counts.
std::vector<TentTaps> tent_resample_taps(uint32_t from, uint32_t to) {
  const float ratio = static_cast<float>(from) / static_cast<float>(to);
  const float widen = std::max(ratio, 1.0f);
  std::vector<TentTaps> out(to);
  for (uint32_t o = 0; o < to; ++o) {
    const float center = (static_cast<float>(o) + 0.5f) * ratio;
    const auto lo = static_cast<std::size_t>(std::clamp(std::floor(center - widen), 0.0f, float(from - 1)));
    const auto hi = static_cast<std::size_t>(std::clamp(std::ceil(center + widen), float(lo + 1), float(from)));
    TentTaps& t = out[o];
    t.first = lo;
    float sum = 0;
    for (std::size_t i = lo; i < hi; ++i) {
      const float w = std::max(0.0f, 1.0f - std::fabs((static_cast<float>(i) + 0.5f - center) / widen));
      t.weights.push_back(w);
      sum += w;
    }
    if (sum > 0) {
      for (float& w : t.weights) w /= sum;
    } else {
      std::fill(t.weights.begin(), t.weights.end(), 0.0f);
      t.weights[0] = 1.0f;
    }
  }
  return out;
}

// Straight RGBA8 reduced with a separable tent filter (rows first).
std::vector<uint8_t> tent_reduce_rgba(std::span<const uint8_t> src, uint32_t w, uint32_t h, uint32_t nw,
                                      uint32_t nh) {
  const std::vector<TentTaps> across = tent_resample_taps(w, nw), down = tent_resample_taps(h, nh);
  std::vector<float> rows(std::size_t{nw} * h * 4);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < nw; ++x) {
      const TentTaps& t = across[x];
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const uint8_t* p = &src[(y * w + t.first + k) * 4];
        for (int c = 0; c < 4; ++c) rows[(y * nw + x) * 4 + c] += t.weights[k] * p[c];
      }
    }
  }
  std::vector<uint8_t> out(std::size_t{nw} * nh * 4);
  for (std::size_t y = 0; y < nh; ++y) {
    const TentTaps& t = down[y];
    for (std::size_t x = 0; x < nw; ++x) {
      for (int c = 0; c < 4; ++c) {
        float v = 0;
        for (std::size_t k = 0; k < t.weights.size(); ++k) v += t.weights[k] * rows[((t.first + k) * nw + x) * 4 + c];
        out[(y * nw + x) * 4 + c] = static_cast<uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
      }
    }
  }
  return out;
}

}  // namespace

void list_without_head_slot() { panic("a tile recency list has no head slot"); }

PackedPixels pack_pixels_rle(PixelRegion region, std::span<const uint8_t> rgba) {
  PackedPixels out{{1}, region};
  const std::size_t pixels = rgba.size() / 4;
  for (std::size_t i = 0; i < pixels && out.bytes.size() <= rgba.size();) {
    std::size_t run = 1;
    while (i + run < pixels && run < UINT32_MAX && std::memcmp(&rgba[i * 4], &rgba[(i + run) * 4], 4) == 0) ++run;
    shared_put_u32(out.bytes, static_cast<uint32_t>(run));
    out.bytes.insert(out.bytes.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i * 4),
                     rgba.begin() + static_cast<std::ptrdiff_t>(i * 4 + 4));
    i += run;
  }
  if (out.bytes.size() > rgba.size()) {
    out.bytes.assign(1, 0);
    out.bytes.insert(out.bytes.end(), rgba.begin(), rgba.end());
  }
  return out;
}

std::optional<std::vector<uint8_t>> image_to_rgba8(const PackedPixels& packed) {
  const uint64_t count = uint64_t{packed.region.width} * packed.region.height;
  const std::vector<uint8_t>& in = packed.bytes;
  if (count >= (uint64_t{1} << 62) || in.empty()) return std::nullopt;
  const uint64_t want = count * 4;
  if (in[0] == 0) {
    if (in.size() != want + 1) return std::nullopt;
    return std::vector<uint8_t>(in.begin() + 1, in.end());
  }
  if (in[0] != 1 || (in.size() - 1) % 8 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  for (std::size_t at = 1; at < in.size(); at += 8) {
    const uint32_t run = shared_get_u32(&in[at]);
    if (run == 0 || out.size() + uint64_t{run} * 4 > want) return std::nullopt;
    for (uint32_t r = 0; r < run; ++r) out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                                  in.begin() + static_cast<std::ptrdiff_t>(at + 8));
  }
  if (out.size() != want) return std::nullopt;
  return out;
}

std::string path_to_display_string(const AudioSource& source) {
  if (const auto* e = std::get_if<AudioEmbeddedSource>(&source)) return e->name;
  const auto& path = std::get<AudioFileSource>(source).path;
  if (auto name = shared_file_name(path)) return *name;
  return utf16_to_utf8(utf8_to_utf16(path.string()));
}

std::optional<std::string> source_file_extension(const AudioSource& source) {
  std::optional<std::string> name;
  if (const auto* e = std::get_if<AudioEmbeddedSource>(&source)) {
    name = shared_file_name(e->name);
  } else {
    name = shared_file_name(std::get<AudioFileSource>(source).path);
  }
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  std::string ext = name->substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return ext;
}

std::string smart_object_original_name(std::string_view stored) {
  const std::size_t first = stored.find_first_not_of('\0');
  if (first == std::string_view::npos) return "smart-object-original";
  stored = stored.substr(first, stored.find_last_not_of('\0') - first + 1);
  const std::string_view trimmed = trim_unicode_space(stored);
  if (trimmed.empty()) return "smart-object-original";
  return std::string(trimmed);
}

bool check_embedded_image_limits(const PatternFillLimits& f) {
  const auto finite_within = [](double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; };
  return f.width >= 1 && f.width <= 8192 && f.height >= 1 && f.height <= 8192 &&
         f.pixels.size() == uint64_t{f.width} * f.height * 4 && finite_within(f.scale, 1, 1000) &&
         finite_within(f.offset_x, -1'000'000, 1'000'000) && finite_within(f.offset_y, -1'000'000, 1'000'000);
}

Result<TipMaskImage> brush_tip_mask_from_image(std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
  const uint64_t pixels = uint64_t{width} * height;
  if (pixels == 0) return make_error(ErrorCode::invalid, "The tip image is empty.");
  if (rgba.size() / 4 != pixels || rgba.size() % 4 != 0) {
    return make_error(ErrorCode::invalid, "The tip image's pixels do not match its size.");
  }
  uint32_t nw = width, nh = height;
  std::vector<uint8_t> reduced;
  const uint32_t longer = std::max(width, height);
  if (longer > kTipMaskMaxSide) {
    const float s = static_cast<float>(kTipMaskMaxSide) / static_cast<float>(longer);
    // Both products are below the original sides, so they fit in 32 bits.
    nw = std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<float>(width) * s));
    nh = std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<float>(height) * s));
    reduced = tent_reduce_rgba(rgba, width, height, nw, nh);
    rgba = reduced;
  }
  TipMaskImage out;
  out.width = nw;
  out.height = nh;
  out.pixels.resize(std::size_t{nw} * nh);
  bool opaque = true;
  for (std::size_t i = 0; i < out.pixels.size() && opaque; ++i) opaque = rgba[i * 4 + 3] > 249;
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    const uint8_t* p = &rgba[i * 4];
    if (!opaque) {
      out.pixels[i] = p[3];
      continue;
    }
    const float luma = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
    out.pixels[i] = static_cast<uint8_t>(std::clamp(255.0f - luma + 0.5f, 0.0f, 255.0f));
  }
  return out;
}

void two_finger_gesture_frame(const TwoFingerState& state, TwoFingerFrame& frame) {
  frame.valid = false;
  if (state.positions.size() < 2) return;
  const std::array<float, 2>* found[2] = {nullptr, nullptr};
  uint64_t ids[2] = {0, 0};
  int taken = 0;
  for (auto it = state.order.rbegin(); it != state.order.rend() && taken < 2; ++it) {
    if (state.ignored.contains(*it)) continue;
    const auto pos = state.positions.find(*it);
    if (pos == state.positions.end()) continue;
    found[taken] = &pos->second;
    ids[taken++] = *it;
  }
  if (taken < 2) return;
  const auto& a = *found[0];
  const auto& b = *found[1];
  frame.valid = true;
  frame.first_id = ids[0];
  frame.second_id = ids[1];
  frame.center_x = (a[0] + b[0]) / 2;
  frame.center_y = (a[1] + b[1]) / 2;
  frame.distance = std::max(std::hypot(b[0] - a[0], b[1] - a[1]), 1.0f);
  frame.angle = std::atan2(b[1] - a[1], b[0] - a[0]);
}

void set_shared_flag(SharedFlag& flag) {
  {
    std::lock_guard lock(flag.mutex);
    if (!flag.poisoned) flag.value = true;
  }
  flag.changed.notify_one();
}

bool read_shared_flag(SharedFlag& flag) {
  std::lock_guard lock(flag.mutex);
  return flag.value;
}

}  // namespace tamsel::paint
