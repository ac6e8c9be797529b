#include "app/update_manifest.h"

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

constexpr char kManifestDomain[] = "tamsel.example";
const std::string kManifestSum = std::string(64, 'a');

// A manifest object with `extra` members added at the end.
std::string manifest_text(const std::string& extra = ",\"issued_at\":1700000000", const std::string& version = "1.2.0") {
  return "{\"version\":\"" + version + "\",\"url\":\"https://dl.tamsel.example/Tamsel-Update.exe\",\"sha256\":\"" +
         kManifestSum + "\"" + extra + "}";
}

// Version "1" and issue time 1 with the given address and checksum.
std::string release_text(const std::string& url, const std::string& sum) {
  return "{\"version\":\"1\",\"url\":\"" + url + "\",\"sha256\":\"" + sum + "\",\"issued_at\":1}";
}

std::string manifest_error_of(const std::string& payload) {
  auto m = read_checked_manifest(payload, kManifestDomain);
  return m.ok() ? std::string("accepted") : m.error().message;
}

TEST(UpdateManifest, NestingPreScan) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(check_manifest_nesting(nested(64)).ok());
  auto deep = check_manifest_nesting(nested(65));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().message, "the update info was nested too deeply");
  // Brackets inside strings, also after an escaped quote, do not count; stray closers never go below zero.
  EXPECT_TRUE(check_manifest_nesting("[\"" + std::string(100, '[') + "\\\"" + std::string(100, '{') + "\"]").ok());
  EXPECT_TRUE(check_manifest_nesting(std::string(100, ']') + nested(64)).ok());
  EXPECT_EQ(manifest_error_of(std::string(65, '[') + std::string(65, ']')), "the update info was nested too deeply");
}

TEST(UpdateManifest, ReadsObjectsAndArrays) {
  auto m = read_checked_manifest(
      manifest_text(",\"issued_at\":42,\"notes\":\"Fixes.\\n\\tMore\\r\",\"kid\":\"k1\",\"future\":{\"x\":[1]},"
                    "\"macos\":{\"version\":\"1.2.0\",\"url\":\"https://tamsel.example/m.dmg\",\"sha256\":\"" +
                    std::string(64, 'F') + "\"}"),
      kManifestDomain);
  ASSERT_TRUE(m.ok()) << m.error().message;
  EXPECT_EQ(m->version, "1.2.0");
  EXPECT_EQ(m->issued_at, 42);
  EXPECT_EQ(m->notes, "Fixes.\n\tMore\r");
  ASSERT_TRUE(m->macos.has_value());
  EXPECT_EQ(m->macos->url, "https://tamsel.example/m.dmg");

  auto arr = read_checked_manifest("[\"v1.0\",\"https://tamsel.example/i\",\"" + kManifestSum + "\",7,\"\",null]",
                                   kManifestDomain);
  ASSERT_TRUE(arr.ok()) << arr.error().message;
  EXPECT_EQ(arr->version, "v1.0");
  EXPECT_FALSE(arr->macos.has_value());
  EXPECT_TRUE(read_manifest("[\"1\",\"https://tamsel.example/i\",\"" + kManifestSum + "\"]").ok());
}

TEST(UpdateManifest, RefusalsInOrderWithTheirMessages) {
  const std::string notes_max(32768, 'n');
  struct Case {
    std::string payload;
    std::string message;
  };
  const Case cases[] = {
      {manifest_text(""), "the update info is missing its issue time"},
      {manifest_text(",\"issued_at\":0"), "the update info is missing its issue time"},
      {manifest_text(",\"issued_at\":-5"), "the update info is missing its issue time"},
      {manifest_text(",\"issued_at\":1", "1.2.3.4"), "the update info contained an invalid version"},
      {release_text("https://tamsel.example.evil.org/x", kManifestSum), "the update info contained an invalid download address"},
      {release_text("https://tamsel.example/x", kManifestSum.substr(1)), "the update info contained an invalid checksum"},
      {release_text("https://tamsel.example/x", kManifestSum + "0"), "the update info contained an invalid checksum"},
      {manifest_text(",\"issued_at\":1,\"notes\":\"" + notes_max + "\""), "accepted"},
      {manifest_text(",\"issued_at\":1,\"notes\":\"" + notes_max + "n\""), "the update info contained invalid release notes"},
      {manifest_text(",\"issued_at\":1,\"notes\":\"a\\u0085b\""), "the update info contained invalid release notes"},
      {manifest_text(",\"issued_at\":1,\"notes\":\"a\\u007fb\""), "the update info contained invalid release notes"},
      {manifest_text(",\"issued_at\":1,\"notes\":\"a\\u0000b\""), "the update info contained invalid release notes"},
      {manifest_text(",\"issued_at\":1,\"macos\":{\"version\":\"x\",\"url\":\"https://tamsel.example/m\",\"sha256\":\"" +
                     kManifestSum + "\"}"),
       "the update info contained an invalid macOS version"},
      {manifest_text(",\"issued_at\":1,\"macos\":[\"1\",\"https://elsewhere.example/m\",\"" + kManifestSum + "\"]"),
       "the update info contained an invalid macOS download address"},
      {manifest_text(",\"issued_at\":1,\"macos\":[\"1\",\"https://tamsel.example/m\",\"abc\"]"),
       "the update info contained an invalid macOS checksum"},
  };
  for (const Case& c : cases) EXPECT_EQ(manifest_error_of(c.payload), c.message) << c.payload.substr(0, 200);
}

TEST(UpdateManifest, MalformedPayloadsNameTheProblemAndWhere) {
  struct Case {
    std::string payload;
    std::string message;
  };
  const Case cases[] = {
      {manifest_text(",\"issued_at\":1.5"),
       "the update info was malformed (`issued_at` must be a whole number at line 1, column 160)"},
      {manifest_text(",\"issued_at\":\"7\""),
       "the update info was malformed (`issued_at` must be a whole number at line 1, column 160)"},
      {"{\n\"version\":\"1\",\"version\":\"2\"}",
       "the update info was malformed (duplicate key `version` at line 2, column 15)"},
      {"{\"url\":\"https://tamsel.example/x\",\"sha256\":\"" + kManifestSum + "\"}",
       "the update info was malformed (missing member `version` at line 1, column 1)"},
      {"{\"version\":1,\"url\":\"\",\"sha256\":\"\"}",
       "the update info was malformed (`version` must be a text at line 1, column 12)"},
      {manifest_text(",\"issued_at\":1,\"notes\":null"),
       "the update info was malformed (`notes` must be a text at line 1, column 170)"},
      {manifest_text(",\"issued_at\":1,\"macos\":5"),
       "the update info was malformed (`macos` must be an object or null at line 1, column 170)"},
      {manifest_text(",\"issued_at\":1") + " x",
       "the update info was malformed (trailing characters at line 1, column 163)"},
      {"[\"1\",\"u\",\"s\",1,\"\",null,7]", "the update info was malformed (more than 6 elements at line 1, column 1)"},
      {"\"1.0\"", "the update info was malformed (expected an object or an array at line 1, column 1)"},
      {manifest_text(",\"issued_at\":1,\"notes\":\"\xff\""), "the update info was malformed (the text is not UTF-8)"},
  };
  for (const Case& c : cases) EXPECT_EQ(manifest_error_of(c.payload), c.message) << c.payload.substr(0, 200);
}

}  // namespace
}  // namespace tamsel::app
