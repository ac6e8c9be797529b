#pragma once
// `HistoryEntry`: one recorded change of the document, a tagged value whose
// payload holds what is needed to reverse it. Entries are move-only; tiles,
// strokes and vector nodes inside them are shared with the document, so making
// an entry copies no pixels. Queries recurse into groups. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "document/document.h"
#include "document/layer_snapshots.h"
#include "document/tile_snapshots.h"

namespace tamsel::document {

struct HistoryEntry;

struct PaintedMaskSnapshot {
  TileSnapshotList tiles;
  bool flag = true;
};

struct SelectionPatch {
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive
  std::vector<uint8_t> bytes;                // the rectangle's mask bytes row by row
};
struct SelectionWholeMask {
  std::vector<uint8_t> packed;  // byte RLE of the whole mask
  uint64_t unpacked_length = 0;
};
// The record of one selection change: a rectangle's bytes or the whole mask.
using SelectionDelta = std::variant<SelectionPatch, SelectionWholeMask>;

namespace entry {
struct RulerState { RulerParts parts; };
struct LayerTiles { uint64_t layer_id = 0; std::optional<uint32_t> frame; TileSnapshotList tiles; };
struct EmbeddedContents {
  uint64_t layer_id = 0;
  std::optional<uint32_t> frame;
  TileSnapshotList tiles;
  std::unique_ptr<EmbeddedFile> file;
};
struct LayerInserted { uint64_t index = 0; };
struct LayerRemoved { Layer layer; uint64_t index = 0; };
struct MaskTiles {
  uint64_t layer_id = 0;
  std::optional<VectorMaskData> vector_mask;
  TileSnapshotList mask_tiles;
  std::optional<PaintedMaskSnapshot> painted;
};
struct MaskAdded { uint64_t layer_id = 0; };
struct FolderMaskAdded { uint64_t folder_id = 0; };
struct FolderMaskTiles { uint64_t folder_id = 0; TileSnapshotList tiles; bool enabled = true; };
struct FolderMaskToggled { uint64_t folder_id = 0; bool previous_enabled = true; };
struct Artboards { Deliverables deliverables; };
struct PaperSettings { std::optional<PaperColor> paper; };
struct SharedGradients { std::vector<SharedGradient> gradients; };
struct Symbols { std::vector<SymbolDefinition> symbols; };
struct MaskRemoved {
  uint64_t layer_id = 0;
  std::optional<VectorMaskData> vector_mask;
  TileSnapshotList mask_tiles;
  std::optional<PaintedMaskSnapshot> painted;
  bool mask_enabled = true;
};
struct Selection { SelectionDelta form; };
struct LayerAttributes { uint64_t layer_id = 0; LayerAttributeSnapshot snapshot; };
struct AdjustmentSettings {
  uint64_t layer_id = 0;
  AdjustmentParams params;
};
struct Group { std::vector<HistoryEntry> members; };
struct CanvasSnapshot {
  CanvasRecord canvas;
  ViewContext view;
  std::vector<Layer> layers;
  std::size_t active_layer = 0;
  std::vector<SelectionChannel> channels;
  std::unordered_map<uint64_t, FolderMask> folder_masks;
  std::unique_ptr<AnimationTimeline> timeline;
};
struct CanvasDpi { float dpi = 72; };
struct LayerStack { LayerStructureSnapshot snapshot; };
struct FolderAttributes {
  uint64_t folder_id = 0;
  std::string name;
  float opacity = 1;
  bool visible = true;
  BlendMode blend_mode = BlendMode::normal;
};
struct StrokeList { uint64_t layer_id = 0; std::vector<VectorStrokeRef> strokes; };
struct LayerStrokes { uint64_t layer_id = 0; std::optional<VectorStrokes> strokes; };
struct LayerObjects { uint64_t layer_id = 0; std::optional<VectorContent> content; };
struct FillAndAdjustment {
  uint64_t layer_id = 0;
  std::unique_ptr<FillLayerSettings> fill;
  std::unique_ptr<AdjustmentState> adjustment;
};
struct CloneLink { uint64_t layer_id = 0; std::optional<CloneSource> link; };
struct RetainedTransform { uint64_t layer_id = 0; std::shared_ptr<const document::RetainedTransform> value; };
struct ColorizeHints { uint64_t layer_id = 0; std::unique_ptr<ColorizeSettings> settings; };
struct VectorObjects {
  uint64_t layer_id = 0;
  std::vector<VectorNodeRef> roots;
  std::unique_ptr<ObjectSelection> selection;
};
struct VectorMask {
  uint64_t layer_id = 0;
  std::optional<VectorMaskData> vector_mask;
  TileSnapshotList tiles;
  bool mask_enabled = true;
};
struct Panels { std::vector<ComicPanel> panels; };
struct Timeline { std::unique_ptr<AnimationTimeline> timeline; };
struct CelFrame { uint64_t layer_id = 0; uint32_t frame = 0; bool removal = false; bool second = false; };
struct SelectionChannels {
  uint64_t channel_id = 0;
  uint64_t position = 0;
  std::optional<PackedSelectionChannel> stored;
};
}  // namespace entry

// Kinds in their fixed declared order (the variant index).
enum class HistoryKind : uint8_t {
  RulerState, LayerTiles, EmbeddedContents, LayerInserted, LayerRemoved, MaskTiles, MaskAdded,
  FolderMaskAdded, FolderMaskTiles, FolderMaskToggled, Artboards, PaperSettings, SharedGradients, Symbols,
  MaskRemoved, Selection, LayerAttributes, AdjustmentSettings, Group, CanvasSnapshot, CanvasDpi, LayerStack,
  FolderAttributes, StrokeList, LayerStrokes, LayerObjects, FillAndAdjustment, CloneLink, RetainedTransform,
  ColorizeHints, VectorObjects, VectorMask, Panels, Timeline, CelFrame, SelectionChannels,
};
inline constexpr int kHistoryKindCount = 36;

using HistoryPayload =
    std::variant<entry::RulerState, entry::LayerTiles, entry::EmbeddedContents, entry::LayerInserted,
                 entry::LayerRemoved, entry::MaskTiles, entry::MaskAdded, entry::FolderMaskAdded,
                 entry::FolderMaskTiles, entry::FolderMaskToggled, entry::Artboards, entry::PaperSettings,
                 entry::SharedGradients, entry::Symbols, entry::MaskRemoved, entry::Selection,
                 entry::LayerAttributes, entry::AdjustmentSettings, entry::Group, entry::CanvasSnapshot,
                 entry::CanvasDpi, entry::LayerStack, entry::FolderAttributes, entry::StrokeList,
                 entry::LayerStrokes, entry::LayerObjects, entry::FillAndAdjustment, entry::CloneLink,
                 entry::RetainedTransform, entry::ColorizeHints, entry::VectorObjects, entry::VectorMask,
                 entry::Panels, entry::Timeline, entry::CelFrame, entry::SelectionChannels>;
static_assert(std::variant_size_v<HistoryPayload> == kHistoryKindCount);

struct HistoryEntry {
  HistoryPayload payload;

  HistoryEntry() = default;
  template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, HistoryEntry>)
  HistoryEntry(T&& value) : payload(std::forward<T>(value)) {}
  HistoryEntry(HistoryEntry&&) noexcept = default;
  HistoryEntry& operator=(HistoryEntry&&) noexcept = default;
  HistoryEntry(const HistoryEntry&) = delete;
  HistoryEntry& operator=(const HistoryEntry&) = delete;

  HistoryKind kind() const { return HistoryKind(payload.index()); }
  template <class T> T* as() { return std::get_if<T>(&payload); }
  template <class T> const T* as() const { return std::get_if<T>(&payload); }
};

// ---- Queries (all recurse into groups)

uint64_t history_entry_size_bytes(const HistoryEntry& e);
bool entry_counts_as_change(const HistoryEntry& e);
bool entry_clears_redo_in_group(const HistoryEntry& e);
bool entry_is_ruler_only(const HistoryEntry& e);
bool entry_has_ruler(const HistoryEntry& e);
bool entry_touches_selection_channels(const HistoryEntry& e);
bool history_entry_touches_id(const HistoryEntry& e, uint64_t layer_id);
std::optional<uint32_t> history_entry_frame_index(const HistoryEntry& e);
// The entries without their RulerState entries (appended to `kept` in order); a
// group left without members disappears.
std::vector<HistoryEntry> split_out_ruler_entries(std::vector<HistoryEntry> entries, std::vector<HistoryEntry>& kept);

// Budget sizes of payload parts, shared with the recorders.
uint64_t layer_size_bytes(const Layer& layer);
uint64_t vector_mask_size_bytes(const std::optional<VectorMaskData>& mask);
uint64_t adjustment_params_owned_bytes(const AdjustmentParams& params);

struct CameraTransform {
  float x = 0, y = 0, rotation = 0, scale = 1;
  friend bool operator==(const CameraTransform&, const CameraTransform&) = default;
};
CameraTransform sanitize_camera_transform(CameraTransform t);

}  // namespace tamsel::document
