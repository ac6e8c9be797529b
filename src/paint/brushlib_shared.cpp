#include "paint/brushlib_shared.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

}  // namespace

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

}  // namespace tamsel::paint
