#pragma once
// The UI thread's side of a raster brush stroke after the brush tool sent it
// to the worker: the pen-up becomes a pending commit with a deadline, the
// worker's stroke end is committed to the active layer as one history entry
// (painted, erased or into the layer's mask, from the stroke's own tiles as
// the worker packed them), and every command can end a stroke in progress
// before it touches the document. A stroke that is still under the pen when a
// command runs is ended without being committed.
//
// While a stroke runs or waits for its commit, commands that would change its
// layer must wait or be refused: `stroke_layer_in_use` names that layer.
//
// Threads: UI thread only. Waiting happens only in `finish_pending_stroke`,
// bounded by the pending commit's deadline.

#include <cstdint>
#include <functional>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/tool_state.h"
#include "common/clock.h"
#include "common/result.h"
#include "paint/brush_data.h"
#include "paint/brush_messages.h"
#include "paint/hold_to_shape.h"
#include "render/brush_replies.h"
#include "render/render_into_tile.h"
#include "render/stroke_commit.h"

namespace tamsel::app {

struct AppState;

// The last sample sent to the worker, from which a forced End is built.
struct LastStrokeSample {
  float x = 0, y = 0, pressure = 0, tilt_x = 0, tilt_y = 0;
  double time = 0;
};

// The raster stroke's state on the UI thread beside the worker's replies
// (`HubState::live_stroke`: worker stroke active, pending commit, smoothed pen
// position and the two dirty rectangles).
struct PaintStrokeState {
  // A painting gesture holds the canvas.
  bool gesture_held = false;
  // The Clone, Heal, Smudge and Blur tools' stroke session.
  bool cpu_tool_session = false;
  bool erasing = false;
  bool mask_stroke = false;
  // In Quick Mask the brush adds protection and the eraser removes it.
  bool adds_paint = true;
  bool tool_result_pending = false;
  // How the renderer shows the stroke in progress.
  std::uint8_t blend_mode = 0;
  float preview_opacity = 1.0f;
  LastStrokeSample last_sample;
  float cursor_hardness = 1.0f;
  float view_zoom = 1.0f;
  // The tool and the layer (id) the stroke was started with.
  commands::ToolId tool = commands::kToolBrush;
  std::optional<std::uint64_t> layer_id;
  // Hold-to-shape's record of the stroke (its `hold_start` is none when off).
  paint::HoldToShapeTracker hold_shape;
  // Colours painted with, most recent first (at most 24).
  std::vector<render::RecentColor> recent_colors;
  // Raised after every successful commit.
  std::uint64_t canvas_content_counter = 0;
  // Tool options the brush tools read (set by their commands).
  bool brush_erase_mode = false;
  bool quick_mask = false;
  // The prompt to rasterize a layer of vector brush strokes that a raster
  // operation was refused on (the text shown).
  std::optional<std::string> vector_layer_prompt;
  // The render-into-tile resources of the commit, made on first use.
  std::optional<render::TileRenderResources> commit_resources;
};

// The notice title when a stroke meant for a layer's vector brush strokes is not committed.
inline constexpr const char* kVectorStrokeCancelledNotice = "Vector stroke cancelled";

// The brush a tool paints with: the Eraser's own brush for the Eraser, else
// the selected preset (the default brush when there is none).
paint::BrushData active_brush_preset(const AppState& app, commands::ToolId tool);

// The stroke's preview is redrawn away (its rectangle becomes dirty canvas
// tiles) and the stroke's flags, blend mode, opacity and layer are reset.
void drop_stroke_preview(AppState& app);

// Right after the pen-up's End was sent: the pending commit with its deadline.
void prepare_stroke_start(AppState& app);

// Waits (until the deadline) for the pending stroke's end and commits it.
void finish_pending_stroke(AppState& app);

// Ends whatever painting gesture is under way: a pending stroke is finished
// and committed; a stroke still under the pen is ended without a commit.
void request_stroke_finish(AppState& app);

// What a pixel commit of the stroke works on: the document, its history, the
// tile store and the live overlay (which holds the stroke) as the source; none
// while the canvas's GPU side is not there.
std::optional<render::StrokeCommitContext> stroke_commit_context(AppState& app);

// What follows a tool's pixel commit: a failure is shown as "Stroke not
// applied" ("The {what} could not be written into the layer: ..."); a
// success counts as new canvas content and marks the document modified.
void settle_tool_pixel_commit(AppState& app, const Status& done, std::string_view what);

// Commits the CPU tools' stroke when one is ready, else `request_stroke_finish`.
void commit_active_stroke(AppState& app);


// Commits a finished stroke with what its pen-up recorded, then cleans up.
void commit_finished_stroke(AppState& app, const render::PendingStrokeCommit& pending, paint::StrokeEnd end);

// The id of the layer a stroke in progress or waiting for its commit paints
// on; none when no stroke holds a layer.
std::optional<std::uint64_t> stroke_layer_in_use(const AppState& app);

// The brush worker's replies as the UI drains them: the worker's channel, the
// commit and the restart over the application state.
class AppBrushReplyHost final : public render::BrushReplyHost {
 public:
  explicit AppBrushReplyHost(AppState& app) : app_(app) {}
  Received<paint::BrushWorkerOutput> try_recv() override;
  Received<paint::BrushWorkerOutput> recv_until(Instant deadline) override;
  void commit_stroke(const render::PendingStrokeCommit& commit, paint::StrokeEnd end) override;
  void restart_worker(bool stroke_lost) override;

 private:
  AppState& app_;
};

// Pixel commits of a finished stroke's tiles into the active layer, each one
// history entry. The stroke tiles are straight RGBA8 (sRGB colour, alpha the
// coverage), 256x256, at their grid index.
struct StrokeTileCommit {
  std::uint64_t index = 0;
  std::vector<std::uint8_t> rgba;
};
// The stroke's own tiles become the overlay's pixels under them (tiles on
// a grid `columns` wide), so a commit composites exactly those pixels,
// whatever previews came before.
void write_stroke_tiles_to_overlay(render::StrokeOverlay& overlay, const std::vector<StrokeTileCommit>& tiles,
                                   std::uint64_t columns);
// Replaces the listed tiles of the active layer by their pixels as `rewrite`
// leaves them (premultiplied linear RGBA8, zero where the slot is empty), as
// one history entry; indices outside the grid are left out.
using TileRewrite = std::function<void(std::uint64_t index, std::vector<std::uint8_t>& pixels)>;
Status rewrite_active_layer_tiles(render::StrokeCommitContext& ctx, std::span<const std::uint64_t> indices,
                                  const TileRewrite& rewrite);
// The erased copies of a layer's tiles (nothing installed): the stroke's
// coverage times `opacity` is removed from the layer's pixels (every channel
// of the stored premultiplied pixel scales by 1 - coverage x opacity). Tiles
// the layer does not hold stay empty. Used by every tool that clears pixels
// with a coverage.
Result<render::TileCopies> prepare_erased_tile_copies(render::StrokeCommitContext& ctx,
                                                              std::size_t layer_index,
                                                              const std::vector<StrokeTileCommit>& tiles,
                                                              float opacity);
// The same erase on the active layer, installed as one history entry.
Status erase_stroke_tiles_from_active_layer(render::StrokeCommitContext& ctx,
                                            const std::vector<StrokeTileCommit>& tiles, float opacity);

}  // namespace tamsel::app
