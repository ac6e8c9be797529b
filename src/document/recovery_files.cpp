#include "document/recovery_files.h"

#include <charconv>

#include "settings/settings_file.h"

namespace tamsel::document {

namespace {

bool all_of_digits(std::string_view s, bool hex) {
  for (char c : s) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit && !(hex && c >= 'a' && c <= 'f')) return false;
  }
  return true;
}

// Digits that read as one unsigned 64-bit number.
std::optional<std::uint64_t> parse_session_number(std::string_view s, int base) {
  if (s.empty() || !all_of_digits(s, base == 16)) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::string> valid_id(std::string_view id) {
  if (!is_valid_session_id(id)) return std::nullopt;
  return std::string(id);
}

}  // namespace

std::optional<std::filesystem::path> autosave_dir() {
  const auto& folder = settings::settings_folder();
  if (!folder) return std::nullopt;
  return *folder / "autosave";
}

bool is_inside_folder(const std::filesystem::path& path, const std::filesystem::path& folder) {
  std::error_code ec;
  const auto p = std::filesystem::canonical(path, ec);
  if (ec) return false;
  const auto f = std::filesystem::canonical(folder, ec);
  if (ec) return false;
  // Component by component: "/a/bc" is not inside "/a/b".
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (pi == p.end() || *pi != *fi) return false;
  }
  return true;
}

bool is_inside_autosave_dir(const std::filesystem::path& path) {
  const auto folder = autosave_dir();
  return folder && is_inside_folder(path, *folder);
}

bool is_valid_session_id(std::string_view text) {
  const auto first = text.find('-');
  if (first == std::string_view::npos) return false;
  const auto second = text.find('-', first + 1);
  if (second == std::string_view::npos) return false;
  return parse_session_number(text.substr(0, first), 10) &&
         parse_session_number(text.substr(first + 1, second - first - 1), 16) &&
         parse_session_number(text.substr(second + 1), 16);
}

std::string session_lock_file_name(std::string_view session_id) {
  std::string name(kSessionLockPrefix);
  name += session_id;
  name += kSessionLockSuffix;
  return name;
}

std::optional<std::string> recovery_session_id(const std::filesystem::path& file) {
  const std::string stem = file.stem().string();
  const std::string ext = file.extension().string();
  if (ext != ".kelvarin" && ext != ".tamselbook") return std::nullopt;
  const std::string_view s(stem);
  constexpr std::string_view kGpuFailure = "gpu-failure-";
  if (s.starts_with(kGpuFailure)) {
    const auto end = s.find("--", kGpuFailure.size());
    if (end == std::string_view::npos) return std::nullopt;
    return valid_id(s.substr(kGpuFailure.size(), end - kGpuFailure.size()));
  }
  if (ext == ".tamselbook") {
    if (!s.starts_with("book-")) return std::nullopt;
    return valid_id(s.substr(5));
  }
  if (!s.starts_with("tab")) return std::nullopt;
  const auto dash = s.find('-', 3);
  if (dash == std::string_view::npos) return std::nullopt;
  return valid_id(s.substr(dash + 1));
}

std::optional<std::uint64_t> recovery_tab_index(const std::filesystem::path& file) {
  const std::string stem = file.stem().string();
  std::string_view s(stem);
  if (!s.starts_with("tab")) return std::nullopt;
  s.remove_prefix(3);
  const auto dash = s.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view digits = s.substr(0, dash);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  return parse_session_number(digits, 10);
}

RecoveryPaths tab_recovery_paths(const std::filesystem::path& folder, std::uint64_t tab_index,
                                 std::string_view recovery_id) {
  std::string stem = "tab" + std::to_string(tab_index) + "-";
  stem += recovery_id;
  return {folder / (stem + ".kelvarin"), folder / (stem + ".meta")};
}

RecoveryPaths book_recovery_paths(const std::filesystem::path& folder, std::string_view recovery_id) {
  std::string stem = "book-";
  stem += recovery_id;
  return {folder / (stem + ".tamselbook"), folder / (stem + ".meta")};
}

bool is_generated_recovery_name(std::string_view name, bool with_meta) {
  std::string_view stem;
  bool book_ext = false;
  bool meta_ext = false;
  if (name.ends_with(".kelvarin")) {
    stem = name.substr(0, name.size() - 9);
  } else if (name.ends_with(".tamselbook")) {
    stem = name.substr(0, name.size() - 11);
    book_ext = true;
  } else if (with_meta && name.ends_with(".meta")) {
    stem = name.substr(0, name.size() - 5);
    meta_ext = true;
  } else {
    return false;
  }
  constexpr std::string_view kGpu = "gpu-failure-";
  if (stem.starts_with(kGpu)) {
    const auto sep = stem.find("--", kGpu.size());
    if (sep == std::string_view::npos || !is_valid_session_id(stem.substr(kGpu.size(), sep - kGpu.size()))) return false;
    const std::string_view rest = stem.substr(sep + 2);
    if (rest.empty()) return false;
    for (char c : rest) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
      if (!ok) return false;
    }
    return true;
  }
  if (stem.starts_with("book-")) return (book_ext || meta_ext) && is_valid_session_id(stem.substr(5));
  if (book_ext || !stem.starts_with("tab")) return false;
  const auto dash = stem.find('-', 3);
  return dash != std::string_view::npos && parse_session_number(stem.substr(3, dash - 3), 10) &&
         is_valid_session_id(stem.substr(dash + 1));
}

bool is_generated_recovery_path(const std::filesystem::path& path, const std::filesystem::path& folder,
                                bool with_meta) {
  if (!path.has_filename() || (path.parent_path() / "").lexically_normal() != (folder / "").lexically_normal()) {
    return false;
  }
  return is_generated_recovery_name(path.filename().native(), with_meta);
}

Status save_tab_recovery_copy(const SaveRecoverySnapshotNow& save_now, std::uint64_t tab_index,
                              const std::optional<std::filesystem::path>& document_path,
                              std::span<const std::uint8_t> data) {
  return save_now(data, "tab" + std::to_string(tab_index), document_path);
}

}  // namespace tamsel::document
