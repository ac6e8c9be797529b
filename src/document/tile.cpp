#include "document/tile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/once_cell.h"
#include "common/panic.h"

namespace tamsel::document {
namespace {

uint32_t load_u32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

PackedTile raw_form(std::span<const uint8_t> rgba) {
  PackedTile out(kPackedRawBytes);
  out[0] = kPackMethodRaw;
  std::memcpy(out.data() + 1, rgba.data(), kTileBytes);
  return out;
}

double srgb_encode(double y) {
  return y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1.0 / 2.4) - 0.055;
}

double clamp01(double v) {
  if (!(v > 0.0)) return 0.0;  // NaN and negatives
  return v > 1.0 ? 1.0 : v;
}

uint8_t unit_to_byte(double v) {
  const double r = std::round(255.0 * v);
  return uint8_t(std::clamp(r, 0.0, 255.0));
}

}  // namespace

PackedTile pack_tile_rle(std::span<const uint8_t> rgba) {
  if (rgba.size() != kTileBytes) panic("pack_tile_rle needs exactly one tile of RGBA8 bytes");
  // Runs are written into scratch space of the raw size; the run form is kept
  // only while it stays shorter than the raw form.
  thread_local std::unique_ptr<uint8_t[]> scratch(new uint8_t[kPackedRawBytes]);
  uint8_t* out = scratch.get();
  std::size_t len = 0;
  out[len++] = kPackMethodRuns;
  const uint8_t* px = rgba.data();
  auto pixel = [px](std::size_t i) {
    uint32_t v;
    std::memcpy(&v, px + 4 * i, 4);  // equality only, so byte order does not matter
    return v;
  };
  std::size_t i = 0;
  while (i < kTilePixels) {
    const uint32_t value = pixel(i);
    std::size_t n = 1;
    while (i + n < kTilePixels && pixel(i + n) == value) ++n;
    if (len + 8 >= kPackedRawBytes) return raw_form(rgba);
    const uint32_t count = uint32_t(n);
    out[len] = uint8_t(count);
    out[len + 1] = uint8_t(count >> 8);
    out[len + 2] = uint8_t(count >> 16);
    out[len + 3] = uint8_t(count >> 24);
    std::memcpy(out + len + 4, px + 4 * i, 4);
    len += 8;
    i += n;
  }
  return PackedTile(out, out + len);
}

std::optional<std::vector<uint8_t>> unpack_tile_strict(std::span<const uint8_t> packed) {
  if (packed.empty()) return std::nullopt;
  if (packed[0] == kPackMethodRaw) {
    if (packed.size() != kPackedRawBytes) return std::nullopt;
    return std::vector<uint8_t>(packed.begin() + 1, packed.end());
  }
  if (packed[0] != kPackMethodRuns) return std::nullopt;
  const std::size_t body = packed.size() - 1;
  if (body % 8 != 0) return std::nullopt;  // a trailing piece of a run
  std::vector<uint8_t> out(kTileBytes);
  std::size_t pixels = 0;
  for (std::size_t off = 1; off < packed.size(); off += 8) {
    const uint64_t n = load_u32(packed.data() + off);
    if (n > kTilePixels - pixels) return std::nullopt;
    for (uint64_t k = 0; k < n; ++k) std::memcpy(out.data() + 4 * (pixels + k), packed.data() + off + 4, 4);
    pixels += std::size_t(n);
  }
  if (pixels != kTilePixels) return std::nullopt;
  return out;
}

std::vector<uint8_t> unpack_tile_or_zero_fill(std::span<const uint8_t> packed) {
  std::vector<uint8_t> out(kTileBytes);
  unpack_tile_or_zero_fill_into(packed, out);
  return out;
}

void unpack_tile_or_zero_fill_into(std::span<const uint8_t> packed, std::span<uint8_t> out) {
  if (out.size() != kTileBytes) panic("unpacking needs a buffer of exactly one tile");
  std::size_t filled = 0;
  if (!packed.empty() && packed[0] == kPackMethodRaw) {
    filled = std::min(packed.size() - 1, kTileBytes);
    std::memcpy(out.data(), packed.data() + 1, filled);
  } else if (!packed.empty() && packed[0] == kPackMethodRuns) {
    std::size_t pixels = 0;
    for (std::size_t off = 1; off + 8 <= packed.size() && pixels < kTilePixels; off += 8) {
      const uint64_t n = std::min<uint64_t>(load_u32(packed.data() + off), kTilePixels - pixels);
      uint8_t* dst = out.data() + 4 * pixels;
      const uint8_t* px = packed.data() + off + 4;
      if (px[0] == px[1] && px[0] == px[2] && px[0] == px[3]) {
        std::memset(dst, px[0], std::size_t(4 * n));
      } else {
        for (uint64_t k = 0; k < n; ++k) std::memcpy(dst + 4 * k, px, 4);
      }
      pixels += std::size_t(n);
    }
    filled = 4 * pixels;
  }
  std::memset(out.data() + filled, 0, kTileBytes - filled);
}

std::optional<std::array<uint8_t, 4>> packed_single_color(std::span<const uint8_t> packed) {
  if (packed.size() != 9 || packed[0] != kPackMethodRuns || load_u32(packed.data() + 1) != kTilePixels)
    return std::nullopt;
  return std::array<uint8_t, 4>{packed[5], packed[6], packed[7], packed[8]};
}

const PackedBytes& packed_blank_tile() {
  static OnceCell<PackedBytes> cell;
  return cell.get_or_init([] {
    const std::vector<uint8_t> zero(kTileBytes, 0);
    return PackedBytes(std::make_shared<const PackedTile>(pack_tile_rle(zero)));
  });
}

std::array<uint8_t, 4> solid_color_pixel(const LinearRgba& c) {
  const double a = clamp01(c.a);
  auto channel = [&](double v) { return unit_to_byte(srgb_encode(clamp01(v * a))); };
  return {channel(c.r), channel(c.g), channel(c.b), unit_to_byte(a)};
}

// ---------------------------------------------------------------- Tile

Tile::Tile(PackedBytes packed) : packed_(std::move(packed)) {
  if (!packed_) panic("a tile needs a packed CPU copy");
}

PackedBytes Tile::packed() const {
  std::lock_guard lock(mu_);
  return packed_;
}

std::vector<uint8_t> Tile::rgba() const {
  const PackedBytes p = packed();
  return unpack_tile_or_zero_fill(*p);
}

void Tile::replace_packed(PackedBytes packed) {
  if (!packed) panic("a tile needs a packed CPU copy");
  std::lock_guard lock(mu_);
  packed_ = std::move(packed);
  gpu_newer_ = false;
  // The GPU slot still holds the old pixels: the tile leaves it, so the next
  // `ensure_tile_resident` uploads this copy instead of drawing stale pixels
  // (and no later GPU-newer mark can read those back over this write).
  residency_.reset();
}

void Tile::write_rgba(std::span<const uint8_t> rgba) {
  replace_packed(std::make_shared<const PackedTile>(pack_tile_rle(rgba)));
}

void Tile::mark_gpu_newer() {
  std::lock_guard lock(mu_);
  gpu_newer_ = true;
}

bool Tile::gpu_newer() const {
  std::lock_guard lock(mu_);
  return gpu_newer_;
}

std::optional<GpuResidency> Tile::residency() const {
  std::lock_guard lock(mu_);
  return residency_;
}

void Tile::set_residency(std::optional<GpuResidency> residency) const {
  std::lock_guard lock(mu_);
  residency_ = residency;
}

void Tile::complete_read_back(PackedBytes current) const {
  if (!current) panic("a tile needs a packed CPU copy");
  std::lock_guard lock(mu_);
  packed_ = std::move(current);
  gpu_newer_ = false;
}

bool Tile::detach_from_device() const {
  std::lock_guard lock(mu_);
  const bool lost = residency_.has_value() && gpu_newer_;
  residency_.reset();
  gpu_newer_ = false;
  return lost;
}

// ---------------------------------------------------------------- TileDevice

WritableTile TileDevice::new_blank_tile() { return std::make_shared<Tile>(packed_blank_tile()); }

WritableTile TileDevice::solid_color_tile(const LinearRgba& color) {
  const auto px = solid_color_pixel(color);
  std::vector<uint8_t> rgba(kTileBytes);
  for (std::size_t i = 0; i < kTilePixels; ++i) std::memcpy(rgba.data() + 4 * i, px.data(), 4);
  return new_tile_from_raw(rgba);
}

WritableTile TileDevice::new_tile_from_raw(std::span<const uint8_t> rgba) {
  return std::make_shared<Tile>(std::make_shared<const PackedTile>(pack_tile_rle(rgba)));
}

WritableTile TileDevice::tile_from_packed_bytes(PackedBytes packed) {
  if (!packed || !unpack_tile_strict(*packed)) return nullptr;
  return std::make_shared<Tile>(std::move(packed));
}

WritableTile TileDevice::tile_from_rgba_bytes(std::span<const uint8_t> bytes) {
  if (bytes.size() == kTileBytes) return new_tile_from_raw(bytes);
  std::vector<uint8_t> rgba(kTileBytes, 0);
  std::memcpy(rgba.data(), bytes.data(), std::min(bytes.size(), kTileBytes));
  return new_tile_from_raw(rgba);
}

Result<std::vector<PackedBytes>> TileDevice::pack_present_tiles(bool no_read_back,
                                                                std::span<const TileRef> slots) {
  if (!(no_read_back && read_back_not_needed())) {
    if (Status h = health(); !h) return h.error();
  }
  std::vector<TileRef> present;
  for (const TileRef& t : slots)
    if (t) present.push_back(t);
  // GPU-newer tiles are read back in batches of at most 64.
  std::vector<PackedBytes> out;
  out.reserve(present.size());
  for (std::size_t i = 0; i < present.size(); i += 64) {
    const std::size_t n = std::min<std::size_t>(64, present.size() - i);
    auto part = read_tiles_packed(std::span<const TileRef>(present).subspan(i, n));
    if (!part) return std::move(part).error();
    for (auto& p : *part) out.push_back(std::move(p));
  }
  return out;
}

// ---------------------------------------------------------------- CpuTileDevice

Status CpuTileDevice::health() const {
  if (health_error_) return *health_error_;
  return ok_status();
}

Result<std::vector<PackedBytes>> CpuTileDevice::read_tiles_packed(std::span<const TileRef> tiles) {
  ++read_calls_;
  if (health_error_) return *health_error_;
  if (read_error_) return *read_error_;
  std::vector<PackedBytes> out;
  out.reserve(tiles.size());
  for (const TileRef& t : tiles) out.push_back(t ? t->packed() : nullptr);
  return out;
}

Status CpuTileDevice::read_back_gpu_newer_tiles() {
  if (health_error_) return *health_error_;
  if (read_back_error_) return *read_back_error_;
  return ok_status();
}

Result<WritableTile> CpuTileDevice::copy_tile(const Tile& tile) {
  if (health_error_) return *health_error_;
  // The packed bytes are immutable, so the copy may share them.
  return std::make_shared<Tile>(tile.packed());
}

}  // namespace tamsel::document
