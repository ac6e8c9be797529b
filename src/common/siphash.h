#pragma once
// SipHash-1-3 (one compression round per 8-byte block, three finalisation
// rounds) with a 128-bit key, fed incrementally: the fingerprint of a value
// made of several fields is the hash of their bytes in a fixed order. Not a
// cryptographic commitment; it tells whether something changed.
//
// Pure; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tamsel {

class SipHasher13 {
 public:
  explicit SipHasher13(std::uint64_t key0 = 0, std::uint64_t key1 = 0);

  void write(std::span<const std::uint8_t> bytes);
  void write_u8(std::uint8_t v);
  void write_u32(std::uint32_t v);  // little-endian
  void write_u64(std::uint64_t v);  // little-endian
  void write_f32(float v);          // its bit pattern
  // The text's bytes followed by the byte 0xFF, so that neighbouring texts
  // cannot trade bytes.
  void write_text(std::string_view text);
  // A presence word (u32 1 or 0), then the value when present.
  void write_optional_u8(std::optional<std::uint8_t> v);
  void write_optional_u32(std::optional<std::uint32_t> v);

  // The hash of everything written so far; the hasher can go on afterwards.
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t block);
  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;   // bytes not yet making a whole block
  std::uint64_t length_ = 0;  // bytes written
};

// SipHash-1-3 of one byte string.
std::uint64_t siphash13(std::uint64_t key0, std::uint64_t key1, std::span<const std::uint8_t> bytes);

}  // namespace tamsel
