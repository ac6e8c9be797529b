#pragma once
// The brush interface's derived data: six lists over the brush presets,
// rebuilt at most every 150 ms after the library changed and handed to the
// UI as shared immutable lists (a list the UI still holds lives on when it is
// replaced), and three kinds of GUI texture kept current: the preset
// thumbnails, the brush creator's eight mark previews and the ribbon preview
// of the active brush.
//
// Threads: UI thread; the preset thumbnails are rendered in parallel on the
// data-parallel pool (so the preview renderer must be callable from any
// thread) and collected in preset order before the upload.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "common/thumbnail_textures.h"
#include "paint/brush_data.h"

namespace tamsel::paint {

inline constexpr Duration kBrushViewsInterval = std::chrono::milliseconds(150);
inline constexpr std::uint32_t kBrushThumbWidth = 128, kBrushThumbHeight = 34;
inline constexpr std::uint32_t kWizardThumbWidth = 128, kWizardThumbHeight = 44;
inline constexpr std::uint32_t kRibbonWidth = 220, kRibbonHeight = 44;
inline constexpr std::uint8_t kBrushMarkKindCount = 8;
inline constexpr std::string_view kBrushThumbTextureName = "brush_thumb";
inline constexpr std::string_view kWizardThumbTextureName = "wizard_thumb";
inline constexpr std::string_view kBrushRibbonTextureName = "brush_ribbon";

template <class T>
using SharedList = std::shared_ptr<const std::vector<T>>;

// What the ribbon was last drawn for.
struct RibbonKey {
  std::uint8_t tool = 0;              // the active ToolId
  std::uint64_t selected_preset = 0;
  bool override_brush = false;        // an override brush is set
  friend bool operator==(const RibbonKey&, const RibbonKey&) = default;
};

// What the application state keeps. Every list starts empty (never null).
struct BrushLibraryViews {
  // Raised when the library changes; cleared by the rebuild.
  bool brush_library_changed = true;
  // The last rebuild; none before the first.
  std::optional<Instant> brush_views_built_at;

  SharedList<std::string> preset_names;                     // each preset's name
  SharedList<std::vector<std::string>> preset_tags;         // each preset's display tags
  SharedList<std::pair<std::string, std::vector<std::string>>> preset_name_tags;  // the two paired
  SharedList<std::string> preset_second_texts;              // each preset's folder
  SharedList<std::string> preset_third_texts;               // each preset's pack
  SharedList<std::string> library_entry_names;

  bool brush_thumbnails_stale = true;
  bool wizard_thumbnails_loaded = false;
  // None: no ribbon drawn yet.
  std::optional<RibbonKey> ribbon_key;

  // The textures: one per preset in preset order, one per mark kind, the ribbon (0: none).
  std::vector<TextureHandle> brush_thumb_textures;
  std::vector<TextureHandle> wizard_thumb_textures;
  TextureHandle ribbon_texture = 0;

  BrushLibraryViews();
};

// Releases every texture of the record.
void release_brush_textures(BrushLibraryViews& views, ThumbnailTextures& textures);

// The brush engine's services the views use.
struct BrushPreviewServices {
  // An RGBA8 image of the given size with the brush's sample stroke; called
  // from pool threads.
  std::function<RgbaImage(const BrushData& brush, std::uint32_t width, std::uint32_t height)> render_preview_stroke;
  // A new brush of a mark kind 0 to 7 for the brush creator.
  std::function<BrushData(std::uint8_t kind)> brush_from_mark_kind;
  // For every preset its list of display tags.
  std::function<std::vector<std::vector<std::string>>(std::span<const BrushData> presets)> preset_tags;
};

struct BrushLibraryInputs {
  std::span<const BrushData> presets;
  // The texts of the library's second list of named entries.
  std::span<const std::string> library_entries;
  RibbonKey ribbon_key;
  // The brush the active raster tool paints with (the eraser brush for the
  // Eraser, else the override brush, else the selected preset).
  const BrushData& active_brush;
  Instant now{};
};

struct BrushViewsOutcome {
  bool views_rebuilt = false;
  // A change waits for the 150 ms interval: the frame asks for a redraw
  // after this long, so the last change is always picked up.
  std::optional<Duration> redraw_after;
};

// Once per frame: the views (throttled), stale preset thumbnails, the creator
// previews (once) and the ribbon (when its key changed or the views were
// rebuilt).
BrushViewsOutcome refresh_brush_views_and_textures(BrushLibraryViews& views, const BrushLibraryInputs& inputs,
                                                   const BrushPreviewServices& services,
                                                   ThumbnailTextures& textures);

}  // namespace tamsel::paint
