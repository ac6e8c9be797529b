#include "app/update_envelope.h"

#include <openssl/evp.h>

#include <memory>

#include "app/update_sha256.h"
#include "common/json.h"
#include "common/utf.h"

namespace tamsel::app {
namespace {

constexpr char kBase64UrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int base64url_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// The group order L = 2^252 + 27742317777372353535851937790883648493, little-endian.
constexpr std::uint8_t kGroupOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                          0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

// y coordinates (little-endian, sign bit clear) of the points of order 1, 2, 4
// and 8, and the non-canonical encodings p and p + 1 of 0 and 1.
constexpr std::uint8_t kSmallOrderY[7][32] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4, 0x89, 0xf2, 0xef, 0x98, 0xf0,
     0xd5, 0xdf, 0xac, 0x05, 0xd3, 0xc6, 0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x05},
    {0xc7, 0x17, 0x6a, 0x70, 0x3d, 0x4d, 0xd8, 0x4f, 0xba, 0x3c, 0x0b, 0x76, 0x0d, 0x10, 0x67, 0x0f,
     0x2a, 0x20, 0x53, 0xfa, 0x2c, 0x39, 0xcc, 0xc6, 0x4e, 0xc7, 0xfd, 0x77, 0x92, 0xac, 0x03, 0x7a},
    {0xec, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
    {0xed, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
    {0xee, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
};

// S < L, comparing from the most significant byte.
bool is_canonical_scalar(std::span<const std::uint8_t, 32> s) {
  for (int i = 31; i >= 0; --i) {
    if (s[i] != kGroupOrder[i]) return s[i] < kGroupOrder[i];
  }
  return false;  // equal to L
}

// y < p = 2^255 - 19 (the sign bit aside).
bool is_canonical_point_encoding(std::span<const std::uint8_t, 32> point) {
  if ((point[31] & 0x7f) != 0x7f) return true;
  for (int i = 30; i >= 1; --i) {
    if (point[i] != 0xff) return true;
  }
  return point[0] < 0xed;
}

const char kEnvelopeRefused[] = "the update envelope could not be verified";

Error envelope_refused() { return make_error(ErrorCode::invalid, kEnvelopeRefused); }

struct EvpPkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct EvpMdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

}  // namespace

std::optional<std::string> decode_base64url(std::string_view text) {
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int held = 0;
  for (char c : text) {
    const int v = base64url_value(c);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<char>((bits >> held) & 0xff));
    }
  }
  // The bits of the last character that make no whole byte must be zero.
  if ((bits & ((1u << held) - 1)) != 0) return std::nullopt;
  return out;
}

std::string encode_base64url(std::string_view bytes) {
  std::string out;
  std::uint32_t bits = 0;
  int held = 0;
  for (unsigned char b : bytes) {
    bits = (bits << 8) | b;
    held += 8;
    while (held >= 6) {
      held -= 6;
      out.push_back(kBase64UrlAlphabet[(bits >> held) & 0x3f]);
    }
  }
  if (held > 0) out.push_back(kBase64UrlAlphabet[(bits << (6 - held)) & 0x3f]);
  return out;
}

std::optional<std::string> peek_key_id(std::string_view payload) {
  if (!is_valid_utf8(payload)) return std::nullopt;
  // Only "kid" is read, so a repeat of another member does not hide it.
  json::ParseOptions options;
  options.allow_duplicate_keys = true;
  auto value = json::parse(payload, options);
  if (!value.ok()) return std::nullopt;
  const json::Value* kid = nullptr;
  if (value->kind() == json::Value::Kind::object) {
    for (const auto& [key, member] : value->as_object()) {
      if (key != "kid") continue;
      if (kid) return std::nullopt;  // given twice
      kid = &member;
    }
  } else if (value->kind() == json::Value::Kind::array && value->as_array().size() == 1) {
    kid = &value->as_array()[0];
  }
  if (!kid || kid->kind() != json::Value::Kind::string) return std::nullopt;
  return kid->as_string();
}

bool is_small_order_encoding(std::span<const std::uint8_t, 32> point) {
  for (const auto& y : kSmallOrderY) {
    bool same = (point[31] & 0x7f) == y[31];
    for (int i = 0; i < 31 && same; ++i) same = point[i] == y[i];
    if (same) return true;
  }
  return false;
}

bool verify_ed25519_strict(const std::array<std::uint8_t, 32>& public_key, std::span<const std::uint8_t, 64> signature,
                           std::string_view message) {
  const std::span<const std::uint8_t, 32> commitment = signature.first<32>();
  if (!is_canonical_scalar(signature.last<32>())) return false;
  if (!is_canonical_point_encoding(commitment) || is_small_order_encoding(commitment)) return false;
  if (!is_canonical_point_encoding(public_key) || is_small_order_encoding(public_key)) return false;
  start_update_crypto();
  std::unique_ptr<EVP_PKEY, EvpPkeyFree> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
  std::unique_ptr<EVP_MD_CTX, EvpMdCtxFree> ctx(EVP_MD_CTX_new());
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

Result<std::string> verify_signed_envelope(std::string_view envelope, const UpdateConfig& config) {
  const std::size_t dot = envelope.find('.');
  if (dot == std::string_view::npos) return envelope_refused();
  std::optional<std::string> payload = decode_base64url(envelope.substr(0, dot));
  if (!payload) return envelope_refused();
  const std::optional<std::string> signature = decode_base64url(envelope.substr(dot + 1));
  if (!signature || signature->size() != 64) return envelope_refused();
  const std::optional<std::string> key_id = peek_key_id(*payload);
  // The keys' own check: there is a default key and the label has its size.
  if (config.keys.empty() || config.label.size() != kSigningLabelSize) return envelope_refused();
  const UpdateKey* key = &config.keys.front();
  if (key_id) {
    key = nullptr;
    for (const UpdateKey& k : config.keys) {
      if (k.id == *key_id) key = &k;
    }
    if (!key) return envelope_refused();
  }
  const std::string message = config.label + *payload;
  std::array<std::uint8_t, 64> sig{};
  for (std::size_t i = 0; i < sig.size(); ++i) sig[i] = static_cast<std::uint8_t>((*signature)[i]);
  if (!verify_ed25519_strict(key->public_key, sig, message)) return envelope_refused();
  return std::move(*payload);
}

}  // namespace tamsel::app
