#include "app/update_rules.h"

#include <gtest/gtest.h>

#include <cctype>

#include "app/update_config.h"

namespace tamsel::app {
namespace {

TEST(UpdateRules, SafeAddresses) {
  const std::string longest = "https://a.example/" + std::string(2048 - 18, 'p');
  ASSERT_EQ(longest.size(), 2048u);
  struct Case {
    std::string address;
    bool safe;
  };
  const Case cases[] = {
      {"https://updates.example.org/latest.signed.json", true},
      {"https://example.org", true},
      {"https://127.0.0.1:8443/x?y=1&z=%20", true},
      {"https://a-b.c0m:65535/", true},
      {longest, true},
      {longest + "p", false},
      {"", false},
      {"HTTPS://example.org/", false},
      {"http://example.org/", false},
      {"https://user@example.org/", false},
      {"https://[::1]/", false},
      {"https://example.org/#top", false},
      {"https://example.org/a b", false},
      {"https://example.org/a\\b", false},
      {"https://example.org/\"<>", false},
      {"https://example.org/`", false},
      {"https://example.org/caf\xc3\xa9", false},
      {"https://example.org:0/", false},
      {"https://example.org:65536/", false},
      {"https://example.org:/", false},
      {"https://example.org:+1/", false},
      {"https://example.org:1:2/", false},
      {"https://:443/", false},
      {"https:///", false},
      {"https://example..org/", false},
      {"https://.example.org/", false},
      {"https://example.org./", false},
      {"https://-example.org/", false},
      {"https://example-.org/", false},
      {"https://exa_mple.org/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_safe_update_address(c.address), c.safe) << c.address;
}

TEST(UpdateRules, UpdateServerAddresses) {
  struct Case {
    const char* address;
    bool ours;
  };
  const Case cases[] = {
      {"https://tamsel.example/a", true},
      {"https://TamSel.Example:8443/a", true},
      {"https://dl.cdn.tamsel.example/a", true},
      {"https://eviltamsel.example/a", false},
      {"https://tamsel.example.evil.org/a", false},
      {"http://tamsel.example/a", false},
      {"https://tamsel.example/a b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_update_server_address(c.address, "tamsel.example"), c.ours) << c.address;
}

TEST(UpdateRules, VersionTexts) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"1", true},          {"v1.2", true},        {"0.9.1", true},          {"01.002.3", true},
      {"1.0.0-rc.1", true}, {"1.0.0+build-7", true}, {"18446744073709551615", true},
      {"", false},          {"v", false},          {"vv1", false},           {"1.2.3.4", false},
      {"1.", false},        {".1", false},         {"1..2", false},          {"1.0-", false},
      {"1.0-rc_1", false},  {"1.x", false},        {"18446744073709551616", false},
      {std::string(64, '1'), false},  // too large a number, though short enough
      {"1." + std::string(62, '0'), true},
      {"1." + std::string(63, '0'), false},  // 65 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_version_text(c.text), c.valid) << c.text;
}

TEST(UpdateRules, VersionTriplesAndOrder) {
  struct Case {
    const char* text;
    VersionTriple triple;
  };
  const Case cases[] = {
      {"1.2.3.4", {1, 2, 3}}, {"1,2,3,4", {0, 0, 0}}, {"vv2", {2, 0, 0}},   {"1.x.3", {1, 0, 3}},
      {" v1.0 \n", {1, 0, 0}}, {"2.1-rc.5", {2, 1, 0}}, {"3+7.7", {3, 0, 0}}, {"", {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_version_triple(c.text), c.triple) << c.text;
  EXPECT_TRUE(is_newer_version("0.10.0", kRunningVersion));
  EXPECT_TRUE(is_newer_version("v1.0", kRunningVersion));
  EXPECT_FALSE(is_newer_version("0.9.0", kRunningVersion));
  EXPECT_FALSE(is_newer_version("0.9.0.5", kRunningVersion));
}

TEST(UpdateRules, DigestTextAndChecksumComparison) {
  const Sha256Digest abc = sha256_of("abc");
  const std::string hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(sha256_hex(abc), hex);
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& expected : {hex, upper, "  " + hex + "\n", "\t" + upper + "\r\n"}) {
    EXPECT_TRUE(checksum_matches(expected, abc)) << expected;
  }
  for (const std::string& expected : {hex.substr(1), hex + "0", "0" + hex.substr(1), std::string()}) {
    EXPECT_FALSE(checksum_matches(expected, abc)) << expected;
  }
  EXPECT_TRUE(is_checksum_text(upper));
  EXPECT_FALSE(is_checksum_text(hex.substr(1)));
  EXPECT_FALSE(is_checksum_text(hex.substr(1) + "g"));
}

TEST(UpdateRules, RequestFailureWording) {
  EXPECT_EQ(describe_request_failure({404, {}}), "the update server returned HTTP 404");
  EXPECT_EQ(describe_request_failure({std::nullopt, "Dns Failed"}), "could not reach the update server (Dns Failed)");
}

TEST(UpdateConfig, BuildConfigurationIsReadStrictly) {
  const std::string key = std::string(64, 'a');
  const std::string label = "nineteen-bytes-here";
  ASSERT_EQ(label.size(), kSigningLabelSize);
  auto config = parse_update_config("Updates.Example.org", "k1=" + key + ";k2=" + std::string(64, 'B'), label);
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->domain, "updates.example.org");
  ASSERT_EQ(config->keys.size(), 2u);
  EXPECT_EQ(config->keys[1].id, "k2");
  EXPECT_EQ(config->keys[1].public_key[31], 0xbb);
  struct Case {
    std::string domain, keys, label;
  };
  const Case refused[] = {
      {"", "k1=" + key, label},
      {"example.org", "", label},
      {"example.org", "k1=" + key, ""},
      {"example.org", "k1=" + key, label + "x"},
      {"example.org:443", "k1=" + key, label},
      {"example.org/x", "k1=" + key, label},
      {"example.org", "k1=" + key.substr(1), label},
      {"example.org", "=" + key, label},
      {"example.org", "k1=" + key + ";k1=" + key, label},
      {"example.org", "k1=" + key + ";", label},
  };
  for (const Case& c : refused) EXPECT_FALSE(parse_update_config(c.domain, c.keys, c.label)) << c.domain << " " << c.keys;
}

}  // namespace
}  // namespace tamsel::app
