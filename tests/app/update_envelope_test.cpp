#include "app/update_envelope.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/evp.h>

#include <algorithm>

#include "test_update_support.h"

namespace tamsel::app {
namespace {

using tamsel::testing::signed_envelope;
using tamsel::testing::TestSigningKey;

class UpdateEnvelope : public ::testing::Test {
 protected:
  TestSigningKey k1 = TestSigningKey::generate();
  TestSigningKey k2 = TestSigningKey::generate();
  UpdateConfig config = tamsel::testing::test_update_config(k1, k2);

  bool accepted(const std::string& envelope) const { return verify_signed_envelope(envelope, config).ok(); }
  std::string envelope_with_signature(std::string_view payload, std::string_view signature) const {
    return encode_base64url(payload) + "." + encode_base64url(signature);
  }
};

// The group order L = 2^252 + 27742317777372353535851937790883648493, little-endian.
constexpr std::uint8_t kEd25519Order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                            0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                            0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};

std::string label_and(std::string_view payload) { return tamsel::testing::kTestSigningLabel + std::string(payload); }

TEST(UpdateBase64Url, DecodesStrictly) {
  EXPECT_EQ(decode_base64url(""), "");
  EXPECT_EQ(decode_base64url("YQ"), "a");
  EXPECT_EQ(decode_base64url("YWI"), "ab");
  EXPECT_EQ(decode_base64url("YWJj"), "abc");
  EXPECT_EQ(decode_base64url("-_8"), "\xfb\xff");
  for (const char* bad : {"YQ==", "YQ=", "Y", "YR", "YWJ", "YW+j", "YW/j", "YW j", "YWJj\n"}) {
    EXPECT_FALSE(decode_base64url(bad).has_value()) << bad;
  }
  const std::string bytes("\x00\xff\x10 tamsel \xfb", 12);
  EXPECT_EQ(decode_base64url(encode_base64url(bytes)), bytes);
}

TEST_F(UpdateEnvelope, ChoosesTheKeyThePayloadNames) {
  struct Case {
    const char* payload;
    const TestSigningKey* signer;
    bool accepted;
  };
  const Case cases[] = {
      {"{\"version\":\"1.0\"}", &k1, true},
      {"{\"kid\":null}", &k1, true},
      {"{\"kid\":7}", &k1, true},
      {"not json at all", &k1, true},
      {"{\"kid\":\"k1\"}", &k1, true},
      {"{\"kid\":\"k2\"}", &k2, true},
      {"[\"k2\"]", &k2, true},
      {"{\"kid\":\"k2\",\"kid\":\"k2\"}", &k1, true},  // a repeated "kid" names no key: the first one
      {"{\"a\":1,\"a\":2,\"kid\":\"k2\"}", &k2, true},  // another member's repeat does not hide it
      {"{\"kid\":\"k2\"}", &k1, false},
      {"{\"version\":\"1.0\"}", &k2, false},
      {"{\"kid\":\"K1\"}", &k1, false},
      {"{\"kid\":\"k3\"}", &k1, false},
  };
  for (const Case& c : cases) {
    auto payload = verify_signed_envelope(signed_envelope(c.payload, *c.signer), config);
    EXPECT_EQ(payload.ok(), c.accepted) << c.payload;
    if (payload.ok()) {
      EXPECT_EQ(*payload, c.payload);
    }
  }
}

TEST_F(UpdateEnvelope, RefusesMalformedEnvelopes) {
  const std::string payload = "???";  // base64url "Pz8_": the standard alphabet writes "Pz8/"
  const std::string good = signed_envelope(payload, k1);
  ASSERT_TRUE(accepted(good));
  const std::string sig = k1.sign(label_and(payload));
  const std::string sig_part = good.substr(good.find('.') + 1);
  const std::string refused[] = {
      "Pz8_" + sig_part,                                    // no separator
      "Pz8/." + sig_part,                                   // standard alphabet
      "Pz8_=." + sig_part,                                  // padding on the payload
      good + "=",                                           // padding on the signature
      good + ".x",                                          // a second separator
      envelope_with_signature(payload, sig.substr(0, 63)),  // 63 bytes
      envelope_with_signature(payload, sig + "x"),          // 65 bytes
      envelope_with_signature(payload, k1.sign(payload)),   // signed without the label
      envelope_with_signature("!??", sig),                  // another payload
      signed_envelope(payload, k1, "another-label-19byt"),
      "",
  };
  for (const std::string& e : refused) {
    auto r = verify_signed_envelope(e, config);
    ASSERT_FALSE(r.ok()) << e;
    EXPECT_EQ(r.error().message, "the update envelope could not be verified");  // one text for every cause
  }
  UpdateConfig no_keys = config;
  no_keys.keys.clear();
  EXPECT_FALSE(verify_signed_envelope(good, no_keys).ok());
}

// The eight points of small order, each in every encoding that decodes to it.
TEST(UpdateEd25519, SmallOrderEncodingsAreRecognised) {
  const auto from_hex = [](std::string_view hex) {
    std::array<std::uint8_t, 32> out{};
    for (std::size_t i = 0; i < 32; ++i) {
      out[i] = static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
    }
    return out;
  };
  const char* small_order[] = {
      "0000000000000000000000000000000000000000000000000000000000000000",
      "0100000000000000000000000000000000000000000000000000000000000000",
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // 0, not reduced
      "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // 1, not reduced
  };
  for (const char* hex : small_order) {
    auto point = from_hex(hex);
    EXPECT_TRUE(is_small_order_encoding(point)) << hex;
    point[31] |= 0x80;  // the other sign of x
    EXPECT_TRUE(is_small_order_encoding(point)) << hex << " with the sign bit";
  }
  const TestSigningKey key = TestSigningKey::generate();
  EXPECT_FALSE(is_small_order_encoding(key.public_key));
  EXPECT_FALSE(is_small_order_encoding(from_hex("0200000000000000000000000000000000000000000000000000000000000000")));
}

// S + L satisfies the verification equation exactly as S does.
TEST_F(UpdateEnvelope, RefusesANonCanonicalScalar) {
  const std::string payload = "{\"kid\":\"k1\"}";
  std::string sig = k1.sign(label_and(payload));
  ASSERT_TRUE(accepted(envelope_with_signature(payload, sig)));
  unsigned carry = 0;
  for (int i = 0; i < 32; ++i) {
    const unsigned sum = static_cast<std::uint8_t>(sig[32 + i]) + kEd25519Order[i] + carry;
    sig[32 + i] = static_cast<char>(sum & 0xff);
    carry = sum >> 8;
  }
  ASSERT_EQ(carry, 0u);
  EXPECT_FALSE(accepted(envelope_with_signature(payload, sig)));
}

// Little-endian bytes <-> BIGNUM, for building signatures by hand.
BIGNUM* bn_from_le(const std::uint8_t* bytes, int size) { return BN_lebin2bn(bytes, size, nullptr); }

std::array<std::uint8_t, 64> sha512_of(std::string_view bytes) {
  std::array<std::uint8_t, 64> out{};
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, EVP_sha512(), nullptr);
  return out;
}

// A signature whose commitment R is the identity point: with s = h·a mod L the
// equation s·B = R + h·A holds, so only the small-order check refuses it.
std::string identity_commitment_signature(const TestSigningKey& key, std::string_view message) {
  std::array<std::uint8_t, 32> identity{};
  identity[0] = 1;
  std::array<std::uint8_t, 64> expanded = sha512_of(std::string_view(reinterpret_cast<const char*>(key.seed.data()), 32));
  expanded[0] &= 248;
  expanded[31] &= 127;
  expanded[31] |= 64;
  std::string hashed(reinterpret_cast<const char*>(identity.data()), 32);
  hashed.append(reinterpret_cast<const char*>(key.public_key.data()), 32);
  hashed.append(message);
  const std::array<std::uint8_t, 64> h = sha512_of(hashed);
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* a = bn_from_le(expanded.data(), 32);
  BIGNUM* hn = bn_from_le(h.data(), 64);
  BIGNUM* order = bn_from_le(kEd25519Order, 32);
  BIGNUM* s = BN_new();
  BN_mod_mul(s, hn, a, order, ctx);
  std::array<std::uint8_t, 32> s_le{};
  BN_bn2lebinpad(s, s_le.data(), 32);
  BN_free(a);
  BN_free(hn);
  BN_free(order);
  BN_free(s);
  BN_CTX_free(ctx);
  std::string sig(reinterpret_cast<const char*>(identity.data()), 32);
  sig.append(reinterpret_cast<const char*>(s_le.data()), 32);
  return sig;
}

TEST_F(UpdateEnvelope, RefusesASmallOrderCommitmentOrKey) {
  const std::string payload = "{\"version\":\"1.0\"}";
  EXPECT_FALSE(accepted(envelope_with_signature(payload, identity_commitment_signature(k1, label_and(payload)))));

  // A configured key of small order: R = identity and s = 0 would verify any message.
  UpdateConfig weak = config;
  weak.keys[1].public_key = {};
  weak.keys[1].public_key[0] = 1;
  std::string identity_signature(64, '\0');
  identity_signature[0] = 1;
  const std::string named = "{\"kid\":\"k2\"}";
  EXPECT_FALSE(verify_signed_envelope(envelope_with_signature(named, identity_signature), weak).ok());
  // The other key still serves.
  EXPECT_TRUE(verify_signed_envelope(signed_envelope(payload, k1), weak).ok());
}

}  // namespace
}  // namespace tamsel::app
