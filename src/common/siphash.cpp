#include "common/siphash.h"

#include <bit>
#include <cstring>

namespace tamsel {

namespace {

inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}

}  // namespace

SipHasher13::SipHasher13(std::uint64_t key0, std::uint64_t key1)
    : v0_(key0 ^ 0x736f6d6570736575ULL),
      v1_(key1 ^ 0x646f72616e646f6dULL),
      v2_(key0 ^ 0x6c7967656e657261ULL),
      v3_(key1 ^ 0x7465646279746573ULL) {}

void SipHasher13::compress(std::uint64_t block) {
  v3_ ^= block;
  sip_round(v0_, v1_, v2_, v3_);
  v0_ ^= block;
}

void SipHasher13::write(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    tail_ |= std::uint64_t{b} << (8 * (length_ % 8));
    ++length_;
    if (length_ % 8 == 0) {
      compress(tail_);
      tail_ = 0;
    }
  }
}

void SipHasher13::write_u8(std::uint8_t v) { write(std::span<const std::uint8_t>(&v, 1)); }

void SipHasher13::write_u32(std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  write(b);
}

void SipHasher13::write_u64(std::uint64_t v) {
  write_u32(static_cast<std::uint32_t>(v));
  write_u32(static_cast<std::uint32_t>(v >> 32));
}

void SipHasher13::write_f32(float v) { write_u32(std::bit_cast<std::uint32_t>(v)); }

void SipHasher13::write_text(std::string_view text) {
  write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  write_u8(0xFF);
}

void SipHasher13::write_optional_u8(std::optional<std::uint8_t> v) {
  write_u32(v ? 1 : 0);
  if (v) write_u8(*v);
}

void SipHasher13::write_optional_u32(std::optional<std::uint32_t> v) {
  write_u32(v ? 1 : 0);
  if (v) write_u32(*v);
}

std::uint64_t SipHasher13::finish() const {
  std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  const std::uint64_t last = tail_ | (length_ << 56);
  v3 ^= last;
  sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xFF;
  for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t siphash13(std::uint64_t key0, std::uint64_t key1, std::span<const std::uint8_t> bytes) {
  SipHasher13 h(key0, key1);
  h.write(bytes);
  return h.finish();
}

}  // namespace tamsel
