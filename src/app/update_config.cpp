#include "app/update_config.h"

#include "app/update_build_config.h"
#include "app/update_rules.h"
#include "common/once_cell.h"

namespace tamsel::app {
namespace {

int update_key_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<UpdateKey> parse_update_key(std::string_view entry) {
  const std::size_t eq = entry.find('=');
  if (eq == std::string_view::npos || eq == 0) return std::nullopt;
  const std::string_view hex = entry.substr(eq + 1);
  if (!is_checksum_text(hex)) return std::nullopt;  // 64 hexadecimal digits, like a checksum
  UpdateKey key;
  key.id = std::string(entry.substr(0, eq));
  for (std::size_t i = 0; i < key.public_key.size(); ++i) {
    const int high = update_key_hex_digit(hex[2 * i]);
    const int low = update_key_hex_digit(hex[2 * i + 1]);
    key.public_key[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return key;
}

}  // namespace

std::optional<UpdateConfig> parse_update_config(std::string_view domain, std::string_view keys,
                                                std::string_view label) {
  if (domain.empty() || keys.empty() || label.size() != kSigningLabelSize) return std::nullopt;
  UpdateConfig config;
  for (char c : domain) config.domain.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  // The domain must be a bare host: no port, path or query.
  if (config.domain.find_first_of(":/?") != std::string::npos || !is_safe_update_address("https://" + config.domain)) {
    return std::nullopt;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = keys.find(';', start);
    auto key = parse_update_key(keys.substr(start, semi == std::string_view::npos ? keys.npos : semi - start));
    if (!key) return std::nullopt;
    for (const UpdateKey& k : config.keys) {
      if (k.id == key->id) return std::nullopt;
    }
    config.keys.push_back(std::move(*key));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  config.label = std::string(label);
  return config;
}

const std::optional<UpdateConfig>& build_update_config() {
  static OnceCell<std::optional<UpdateConfig>> cell;
  return cell.get_or_init([] {
    return parse_update_config(build_config::kUpdateDomain, build_config::kUpdateKeys, build_config::kUpdateLabel);
  });
}

}  // namespace tamsel::app
