#pragma once
// Conversion between the brush record and its stored form: the reading rules
// (clamps, defaults, image validation) and the writing rules of the stored
// brush fields, the pack-name cleaning, the brush creator's mark kinds and the
// merge of imported brushes into the preset list.
//
// Threads: plain functions of their arguments.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "paint/brush_data.h"
#include "paint/brush_library_views.h"  // kBrushMarkKindCount

namespace tamsel::paint {

// A tip image, only when width*height does not overflow, equals the pixel
// count and is not 0; otherwise none (the pixels are dropped).
SharedTip tip_image_from_pixels(std::vector<uint8_t> pixels, uint64_t width, uint64_t height);

// Control characters (C0, DEL, C1); `text` without Unicode white space at
// either end.
bool is_control_character(char32_t c);
std::string_view trim_unicode_space(std::string_view text);

// Trimmed of white space, control characters skipped, at most 128 characters.
std::string clean_pack_name(std::string_view text);

// Blend index of the stored record (0..29) from the in-memory one (0..30) and back.
uint32_t stored_blend_index(uint8_t blend_mode);
uint8_t blend_mode_from_stored(uint32_t stored);

// The reading rules of the 30 stored fields, applied to a record whose fields
// were filled from the stored values as they stand (see the library reader).
void apply_stored_read_rules(BrushData& b);

// The brush creator's kinds of mark (kBrushMarkKindCount of them).
enum class BrushMarkKind : uint8_t {
  plain_round = 0,
  inking_pen = 1,
  pencil = 2,
  paint_brush = 3,
  airbrush = 4,
  spray = 5,
  chalk = 6,
  blender = 7,
};

// A new brush of `kind` (an index above 7 is taken as 0).
BrushData create_brush_from_mark_kind(BrushMarkKind kind);

struct ImportMergeResult {
  bool changed = false;
  std::size_t last_index = 0;  // meaningful only when changed
  std::size_t added = 0;
};

// Merges imported brushes into `presets` by (pack, name): a known pair is
// replaced in place (keeping its folder), a new one is appended and filed by
// the remembered folders, else `folder_override`, else its own folder.
// Positions below `first_user` (the built-in presets) are never touched.
ImportMergeResult add_imported_brushes(std::vector<BrushData>& presets,
                                       const std::map<std::string, std::string>& remembered_folders,
                                       std::size_t first_user, const std::optional<std::string>& pack_override,
                                       const std::optional<std::string>& folder_override,
                                       std::vector<BrushData> imported);

// The key of a brush in the remembered folders: pack, U+001F and name when the
// pack is not empty, else the name.
std::string brush_folder_key(const BrushData& b);

}  // namespace tamsel::paint
