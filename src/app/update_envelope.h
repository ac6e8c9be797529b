#pragma once
// The signed envelope of the update manifest: the payload and an Ed25519
// signature over the signing label followed by the payload, both in base64url
// without padding, joined by one ".". Verification is strict (RFC 8032 with
// the checks OpenSSL leaves out: a canonical scalar, no point of small order
// as commitment or key, a canonical key encoding).
// Pure functions; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/update_config.h"
#include "common/result.h"

namespace tamsel::app {

// RFC 4648 section 5 alphabet, no padding; refuses other characters, "=",
// a length no whole number of bytes gives, and non-zero unused bits.
std::optional<std::string> decode_base64url(std::string_view text);
std::string encode_base64url(std::string_view bytes);

// The key id a payload names in its top-level "kid" text (also as the only
// element of an array); nothing when it names none or cannot be read so.
std::optional<std::string> peek_key_id(std::string_view payload);

// Ed25519 verification with the strict checks above.
bool verify_ed25519_strict(const std::array<std::uint8_t, 32>& public_key, std::span<const std::uint8_t, 64> signature,
                           std::string_view message);

// True for an encoding of one of the eight points of small order, in any of
// its encodings (the sign bit ignored, non-canonical forms included).
bool is_small_order_encoding(std::span<const std::uint8_t, 32> point);

// Verifies an envelope with the configured keys and label; gives the payload.
// Every failure carries the same text, which callers do not show.
Result<std::string> verify_signed_envelope(std::string_view envelope, const UpdateConfig& config);

}  // namespace tamsel::app
