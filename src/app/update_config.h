#pragma once
// What this build knows of its update server: the update domain, the public
// keys that may sign the update manifest (each with its key id; the first is
// the default) and the label that signed messages start with. All three come
// from the build configuration; a build that names none of them has updates
// turned off, and the updater then contacts nothing.
// Values only; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel::app {

inline constexpr std::size_t kSigningLabelSize = 19;

struct UpdateKey {
  std::string id;                         // the manifest's "kid", compared exactly
  std::array<std::uint8_t, 32> public_key{};  // Ed25519, as RFC 8032 encodes it
};

struct UpdateConfig {
  std::string domain;            // lower case, host labels only
  std::vector<UpdateKey> keys;   // at least one; the first serves manifests without a key id
  std::string label;             // kSigningLabelSize bytes
};

// Reads the configuration texts: a domain of host labels, keys as
// "id=64 hex digits" separated by ";", and the label. Nothing when any of
// them is empty or malformed, or a key id repeats.
std::optional<UpdateConfig> parse_update_config(std::string_view domain, std::string_view keys,
                                                std::string_view label);

// This build's configuration (read once); nothing when updates are off.
const std::optional<UpdateConfig>& build_update_config();

}  // namespace tamsel::app
