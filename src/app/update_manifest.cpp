#include "app/update_manifest.h"

#include <array>
#include <span>

#include "app/update_rules.h"
#include "common/json.h"
#include "common/utf.h"

namespace tamsel::app {
namespace {

using json::Value;

Error malformed_manifest(const std::string& what) {
  return make_error(ErrorCode::parse, "the update info was malformed (" + what + ")");
}

Error manifest_refused(const char* message) { return make_error(ErrorCode::invalid, message); }

// The members of one record, taken from an object by name or from an array by
// position; the first `required` are required.
class ManifestFields {
 public:
  ManifestFields(std::string_view text, std::span<const std::string_view> names) : text_(text), names_(names) {}

  Status take(const Value& record, std::size_t required) {
    found_.fill(nullptr);
    if (record.kind() == Value::Kind::object) {
      for (const auto& [key, member] : record.as_object()) {
        for (std::size_t i = 0; i < names_.size(); ++i) {
          if (key == names_[i]) found_[i] = &member;  // a repeated key was refused by the reader
        }
      }
    } else if (record.kind() == Value::Kind::array) {
      const auto& items = record.as_array();
      if (items.size() > names_.size()) {
        return malformed_manifest("more than " + std::to_string(names_.size()) + " elements at " + where(record));
      }
      for (std::size_t i = 0; i < items.size(); ++i) found_[i] = &items[i];
    } else {
      return malformed_manifest("expected an object or an array at " + where(record));
    }
    for (std::size_t i = 0; i < required; ++i) {
      if (!found_[i]) return malformed_manifest("missing member `" + std::string(names_[i]) + "` at " + where(record));
    }
    return ok_status();
  }

  const Value* get(std::size_t i) const { return found_[i]; }

  Result<std::string> text(std::size_t i) const {
    const Value& v = *found_[i];
    if (v.kind() != Value::Kind::string) return wrong_type(i, "a text");
    return v.as_string();
  }

  Result<std::int64_t> whole_number(std::size_t i) const {
    const auto n = found_[i]->as_i64();
    if (!n) return wrong_type(i, "a whole number");
    return *n;
  }

  Error wrong_type(std::size_t i, const char* expected) const {
    return malformed_manifest("`" + std::string(names_[i]) + "` must be " + expected + " at " + where(*found_[i]));
  }

 private:
  std::string where(const Value& v) const { return json::describe_position(text_, v.offset()); }

  std::string_view text_;
  std::span<const std::string_view> names_;
  std::array<const Value*, 6> found_{};
};

constexpr std::array<std::string_view, 6> kManifestMembers = {"version",   "url",   "sha256",
                                                              "issued_at", "notes", "macos"};
constexpr std::array<std::string_view, 3> kMacosMembers = {"version", "url", "sha256"};

Result<MacosRelease> read_macos_release(std::string_view text, const Value& record) {
  ManifestFields fields(text, kMacosMembers);
  if (Status s = fields.take(record, 3); !s) return s.error();
  MacosRelease out;
  std::string* targets[] = {&out.version, &out.url, &out.sha256};
  for (std::size_t i = 0; i < 3; ++i) {
    auto t = fields.text(i);
    if (!t) return std::move(t).error();
    *targets[i] = std::move(*t);
  }
  return out;
}

bool is_refused_notes_character(char32_t cp) {
  return cp <= 8 || cp == 11 || cp == 12 || (cp >= 14 && cp <= 31) || (cp >= 127 && cp <= 159);
}

bool are_valid_release_notes(std::string_view notes) {
  if (notes.size() > kMaxReleaseNotesBytes) return false;
  for (std::size_t pos = 0; pos < notes.size();) {
    char32_t cp = 0;
    pos += decode_utf8_at(notes, pos, cp);
    if (is_refused_notes_character(cp)) return false;
  }
  return true;
}

}  // namespace

Status check_manifest_nesting(std::string_view payload) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : payload) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxManifestNesting) return manifest_refused("the update info was nested too deeply");
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return ok_status();
}

Result<Manifest> read_manifest(std::string_view payload) {
  if (!is_valid_utf8(payload)) return malformed_manifest("the text is not UTF-8");
  auto parsed = json::parse(payload);
  if (!parsed) return malformed_manifest(parsed.error().message);
  ManifestFields fields(payload, kManifestMembers);
  if (Status s = fields.take(*parsed, 3); !s) return s.error();
  Manifest out;
  std::string* texts[] = {&out.version, &out.url, &out.sha256};
  for (std::size_t i = 0; i < 3; ++i) {
    auto t = fields.text(i);
    if (!t) return std::move(t).error();
    *texts[i] = std::move(*t);
  }
  if (fields.get(3)) {
    auto issued = fields.whole_number(3);
    if (!issued) return std::move(issued).error();
    out.issued_at = *issued;
  }
  if (fields.get(4)) {
    auto notes = fields.text(4);
    if (!notes) return std::move(notes).error();
    out.notes = std::move(*notes);
  }
  if (const Value* macos = fields.get(5); macos && !macos->is_null()) {
    if (macos->kind() != Value::Kind::object && macos->kind() != Value::Kind::array) {
      return fields.wrong_type(5, "an object or null");
    }
    auto release = read_macos_release(payload, *macos);
    if (!release) return std::move(release).error();
    out.macos = std::move(*release);
  }
  return out;
}

Status check_manifest(const Manifest& m, std::string_view update_domain) {
  // A time at or below zero is refused too: the issue-time floor only grows, so
  // one manifest with a negative time would block every later update.
  if (m.issued_at <= 0) return manifest_refused("the update info is missing its issue time");
  if (!is_valid_version_text(m.version)) return manifest_refused("the update info contained an invalid version");
  if (!is_update_server_address(m.url, update_domain)) {
    return manifest_refused("the update info contained an invalid download address");
  }
  if (!is_checksum_text(m.sha256)) return manifest_refused("the update info contained an invalid checksum");
  if (!are_valid_release_notes(m.notes)) return manifest_refused("the update info contained invalid release notes");
  if (m.macos) {
    if (!is_valid_version_text(m.macos->version)) {
      return manifest_refused("the update info contained an invalid macOS version");
    }
    if (!is_update_server_address(m.macos->url, update_domain)) {
      return manifest_refused("the update info contained an invalid macOS download address");
    }
    if (!is_checksum_text(m.macos->sha256)) {
      return manifest_refused("the update info contained an invalid macOS checksum");
    }
  }
  return ok_status();
}

Result<Manifest> read_checked_manifest(std::string_view payload, std::string_view update_domain) {
  if (Status s = check_manifest_nesting(payload); !s) return s.error();
  auto manifest = read_manifest(payload);
  if (!manifest) return manifest;
  if (Status s = check_manifest(*manifest, update_domain); !s) return s.error();
  return manifest;
}

}  // namespace tamsel::app
