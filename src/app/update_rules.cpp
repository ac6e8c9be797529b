#include "app/update_rules.h"

#include <charconv>

#include "i18n/catalogue.h"

namespace tamsel::app {
namespace {

bool is_address_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool is_address_digit(char c) { return c >= '0' && c <= '9'; }
char lower_address_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<std::uint64_t> read_rule_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (!is_address_digit(c)) return std::nullopt;
  }
  std::uint64_t v = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
  return v;
}

// Each dot-separated piece non-empty, of letters, digits and "-", not starting
// or ending with "-".
bool is_host_of_labels(std::string_view host) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = host.find('.', start);
    const std::string_view piece = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
    if (piece.empty() || !is_address_alnum(piece.front()) || !is_address_alnum(piece.back())) return false;
    for (char c : piece) {
      if (!is_address_alnum(c) && c != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

constexpr std::string_view kHttpsScheme = "https://";

std::string_view authority_of(std::string_view address) {
  const std::string_view rest = address.substr(kHttpsScheme.size());
  return rest.substr(0, rest.find_first_of("/?"));
}

}  // namespace

bool is_safe_update_address(std::string_view address) {
  if (address.empty() || address.size() > 2048) return false;
  for (char c : address) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  if (address.substr(0, kHttpsScheme.size()) != kHttpsScheme) return false;
  if (address.find('#') != std::string_view::npos) return false;
  const std::string_view authority = authority_of(address);
  if (authority.empty() || authority.find_first_of("@[]") != std::string_view::npos) return false;
  std::string_view host = authority;
  if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    if (port.find(':') != std::string_view::npos) return false;
    host = authority.substr(0, colon);
    const auto value = read_rule_number(port);
    if (host.empty() || !value || *value < 1 || *value > 65535) return false;
  }
  if (!is_host_of_labels(host)) return false;
  for (char c : address.substr(kHttpsScheme.size() + authority.size())) {
    if (c < '!' || c > '~') return false;
    if (c == '"' || c == '<' || c == '>' || c == '\\' || c == '`') return false;
  }
  return true;
}

bool is_update_server_address(std::string_view address, std::string_view update_domain) {
  if (update_domain.empty() || !is_safe_update_address(address)) return false;
  const std::string_view authority = authority_of(address);
  std::string host(authority.substr(0, authority.find(':')));
  for (char& c : host) c = lower_address_char(c);
  std::string domain(update_domain);
  for (char& c : domain) c = lower_address_char(c);
  if (host == domain) return true;
  return host.size() > domain.size() + 1 && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

bool is_valid_version_text(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  if (text.front() == 'v') text.remove_prefix(1);
  if (text.empty()) return false;
  const std::size_t cut = text.find_first_of("-+");
  const std::string_view core = text.substr(0, cut);
  if (cut != std::string_view::npos) {
    const std::string_view suffix = text.substr(cut + 1);
    if (suffix.empty()) return false;
    for (char c : suffix) {
      if (!is_address_alnum(c) && c != '.' && c != '-' && c != '+') return false;
    }
  }
  std::size_t pieces = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = core.find('.', start);
    if (++pieces > 3) return false;
    if (!read_rule_number(core.substr(start, dot == std::string_view::npos ? core.npos : dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

VersionTriple parse_version_triple(std::string_view text) {
  text = i18n::trim_unicode_white_space(text);
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  text = text.substr(0, text.find_first_of("-+"));
  std::uint64_t parts[3] = {0, 0, 0};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.', start);
    const std::string_view piece = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    parts[i] = read_rule_number(piece).value_or(0);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return VersionTriple{parts[0], parts[1], parts[2]};
}

bool is_newer_version(std::string_view candidate, std::string_view installed) {
  return parse_version_triple(candidate) > parse_version_triple(installed);
}

std::string sha256_hex(const Sha256Digest& digest) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (std::uint8_t b : digest) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 0xF]);
  }
  return out;
}

bool checksum_matches(std::string_view expected, const Sha256Digest& digest) {
  std::string lowered(i18n::trim_unicode_white_space(expected));
  for (char& c : lowered) c = lower_address_char(c);
  return lowered == sha256_hex(digest);
}

bool is_checksum_text(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!is_address_digit(c) && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F')) return false;
  }
  return true;
}

std::string describe_request_failure(const RequestFailure& failure) {
  if (failure.status) return "the update server returned HTTP " + std::to_string(*failure.status);
  return "could not reach the update server (" + failure.kind + ")";
}

}  // namespace tamsel::app
