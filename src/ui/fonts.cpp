#include "ui/fonts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/unique_fd.h"

namespace tamsel::ui {

FontDefinitions FontDefinitions::toolkit_default() {
  FontDefinitions d;
  d.font_data[kBuiltinTextFontKey] = FontData{};
  d.families[FontFamily::proportional()] = {kBuiltinTextFontKey};
  d.families[FontFamily::monospace()] = {kBuiltinTextFontKey};
  return d;
}

bool is_usable_font(std::span<const std::uint8_t> bytes, int face_index) {
  if (bytes.empty()) return false;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return false;
  FT_Face face = nullptr;
  const bool ok = FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), face_index, &face) == 0 &&
                  face->num_glyphs > 0;
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return ok;
}

Result<std::vector<std::uint8_t>> read_font_file(const std::string& path, int face_index) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return make_error(ErrorCode::io, "cannot open font file " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return make_error(ErrorCode::io, "cannot inspect font file " + path);
  if (!S_ISREG(st.st_mode)) return make_error(ErrorCode::invalid, "font file " + path + " is not a regular file");
  if (st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > kMaxFontFileBytes) {
    return make_error(ErrorCode::limit, "font file " + path + " is empty or larger than the font size cap");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return make_error(ErrorCode::io, "cannot read font file " + path);
    got += static_cast<std::size_t>(n);
  }
  if (!is_usable_font(bytes, face_index)) return make_error(ErrorCode::parse, "font file " + path + " is not a usable font");
  return bytes;
}

FontSources system_font_sources() {
  FontSources s;
  s.read_file = [](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
    auto r = read_font_file(path);
    if (!r.ok()) return std::nullopt;
    return std::move(r).value();
  };
  if (const char* w = std::getenv("WINDIR")) s.windir = std::string(w);
  s.icon_font = builtin_icon_font();
  return s;
}

FontDefinitions install_ui_fonts() { return install_ui_fonts(system_font_sources()); }

namespace {

struct SemiboldCandidate {
  std::string path;
  std::optional<float> weight;
};

struct UiFontGroup {
  std::string regular;
  std::vector<SemiboldCandidate> semibold;
};

std::vector<UiFontGroup> ui_font_groups(const std::optional<std::string>& windir) {
  std::vector<UiFontGroup> groups;
  if (windir) {
    const std::string dir = *windir + "/Fonts/";
    groups.push_back({dir + "segoeui.ttf", {{dir + "seguisb.ttf", std::nullopt}, {dir + "SegUIVar.ttf", 600.0f}}});
  }
  for (const char* mac : {"/System/Library/Fonts/SFNS.ttf", "/System/Library/Fonts/SFNSText.ttf",
                          "/System/Library/Fonts/SFNSDisplay.ttf"}) {
    groups.push_back({mac, {{mac, 600.0f}}});
  }
  const std::pair<const char*, const char*> pairs[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
      {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"},
      {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
       "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"},
      {"/usr/share/fonts/TTF/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"},
      {"/usr/share/fonts/truetype/freefont/FreeSans.ttf", "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf"},
  };
  for (const auto& [regular, bold] : pairs) groups.push_back({regular, {{bold, std::nullopt}}});
  return groups;
}

std::vector<std::string> cjk_candidates(const std::optional<std::string>& windir) {
  std::vector<std::string> out;
  if (windir) {
    for (const char* f : {"YuGothM.ttc", "meiryo.ttc", "msyh.ttc", "malgun.ttf"}) out.push_back(*windir + "/Fonts/" + f);
  }
  for (const char* f :
       {"/System/Library/Fonts/ヒラギノ角ゴシック W3.ttc", "/System/Library/Fonts/Hiragino Sans GB.ttc",
        "/System/Library/Fonts/AppleSDGothicNeo.ttc", "/System/Library/Fonts/PingFang.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc"}) {
    out.push_back(f);
  }
  return out;
}

FontData font_from_bytes(std::vector<std::uint8_t> bytes, std::optional<float> weight = std::nullopt) {
  FontData d;
  d.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  d.weight = weight;
  return d;
}

}  // namespace

FontDefinitions install_ui_fonts(const FontSources& sources) {
  FontDefinitions defs = FontDefinitions::toolkit_default();
  auto& proportional = defs.families[FontFamily::proportional()];

  if (!sources.icon_font.empty() && is_usable_font(sources.icon_font)) {
    defs.font_data[kIconFontKey] =
        font_from_bytes(std::vector<std::uint8_t>(sources.icon_font.begin(), sources.icon_font.end()));
    // Every family draws icons: an icon beside monospace text is no replacement character.
    for (auto& [family, keys] : defs.families) {
      keys.insert(keys.begin() + std::min<std::size_t>(1, keys.size()), kIconFontKey);
    }
  }

  std::optional<FontData> regular;
  std::optional<FontData> semibold;
  for (const auto& group : ui_font_groups(sources.windir)) {
    auto bytes = sources.read_file ? sources.read_file(group.regular) : std::nullopt;
    if (!bytes) continue;
    regular = font_from_bytes(std::move(*bytes));
    for (const auto& cand : group.semibold) {
      if (auto sb = sources.read_file(cand.path)) {
        semibold = font_from_bytes(std::move(*sb), cand.weight);
        break;
      }
    }
    break;
  }

  const FontFamily semibold_family = FontFamily::named("semibold");
  if (regular) {
    defs.font_data[kSystemUiFontKey] = std::move(*regular);
    proportional.insert(proportional.begin(), kSystemUiFontKey);
    auto list = proportional;
    if (semibold) {
      defs.font_data[kSystemUiSemiboldFontKey] = std::move(*semibold);
      list.insert(list.begin(), kSystemUiSemiboldFontKey);
    }
    defs.families[semibold_family] = std::move(list);
  } else {
    defs.families[semibold_family] = proportional;
  }

  for (const auto& path : cjk_candidates(sources.windir)) {
    auto bytes = sources.read_file ? sources.read_file(path) : std::nullopt;
    if (!bytes) continue;
    defs.font_data[kSystemCjkFontKey] = font_from_bytes(std::move(*bytes));
    for (auto& [family, keys] : defs.families) keys.push_back(kSystemCjkFontKey);
    break;
  }
  return defs;
}

}  // namespace tamsel::ui
