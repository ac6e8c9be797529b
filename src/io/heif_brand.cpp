#include "io/heif_brand.h"

namespace tamsel::io {

namespace {

constexpr std::uint64_t kMaxHeifFtypBytes = 65'536;

std::uint64_t read_heif_be(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < count; ++i) v = (v << 8) | bytes[at + i];
  return v;
}

struct CountedHeifBrand {
  std::string_view code;
  HeifFamily family;
  bool sequence;
};

constexpr CountedHeifBrand kCountedHeifBrands[] = {
    {"mif1", HeifFamily::heif, false}, {"heic", HeifFamily::heif, false}, {"heix", HeifFamily::heif, false},
    {"msf1", HeifFamily::heif, true},  {"hevc", HeifFamily::heif, true},  {"hevx", HeifFamily::heif, true},
    {"avif", HeifFamily::avif, false}, {"avis", HeifFamily::avif, true},
};

}  // namespace

std::optional<HeifBrand> sniff_heif_brand(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8) return std::nullopt;
  if (std::string_view(reinterpret_cast<const char*>(bytes.data() + 4), 4) != "ftyp") return std::nullopt;
  std::uint64_t size = read_heif_be(bytes, 0, 4);
  std::uint64_t header = 8;
  if (size == 0) {
    size = bytes.size();
  } else if (size == 1) {
    if (bytes.size() < 16) return std::nullopt;
    size = read_heif_be(bytes, 8, 8);
    header = 16;
  }
  if (size % 4 != 0 || size > kMaxHeifFtypBytes || size > bytes.size() || size < header + 8) return std::nullopt;

  std::optional<HeifBrand> found;
  const auto consider = [&](std::size_t at) {
    const std::string_view code(reinterpret_cast<const char*>(bytes.data() + at), 4);
    for (const CountedHeifBrand& b : kCountedHeifBrands) {
      if (b.code != code) continue;
      if (!found) found = HeifBrand{b.family, false};
      if (b.family == HeifFamily::avif) found->family = HeifFamily::avif;
      found->sequence = found->sequence || b.sequence;
    }
  };
  consider(header);  // the major brand; the minor version follows it
  for (std::uint64_t at = header + 8; at + 4 <= size; at += 4) consider(at);
  return found;
}

}  // namespace tamsel::io
