#pragma once
// The UI thread's side of the brush worker's replies, drained once per frame:
// stamped pixels go straight into the live overlay texture that shows the
// stroke in progress, the last dab position is kept for the tools that follow
// the pen, and the finished stroke is committed when the UI asked for it. The
// shape tools' live preview is uploaded into the same overlay and grows the
// same two dirty rectangles.
//
// Threads: UI thread only. The worker only sends; the drain never waits (it
// receives without blocking), so a busy worker delays nothing but its own
// replies.
//
// The finish deadline: the pen-up gives the worker 3 s to answer with the
// stroke's end. A worker that is still catching up shows it by sending the
// stroke's pixels, and each such reply moves the deadline to 3 s after the
// frame that took it in, but never past 30 s after the pen-up; a worker that
// sends nothing for 3 s is taken as stopped and replaced, the stroke lost.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/channel.h"
#include "common/clock.h"
#include "gpu/device.h"
#include "paint/brush_messages.h"
#include "paint/dab_geometry.h"
#include "paint/stamp_kernels.h"
#include "render/canvas_invalidation.h"
#include "render/layer_readback.h"

namespace tamsel::render {

inline constexpr Duration kStrokeFinishTimeout = std::chrono::seconds(3);
inline constexpr Duration kStrokeFinishLimit = std::chrono::seconds(30);

// What the pen-up records of the stroke for its commit.
struct StrokeCommitData {
  float opacity = 1.0f;
  bool vector_layer = false;  // the stroke becomes a vector brush stroke
  bool erase = false;
  bool mask_target = false;   // the stroke paints into the active layer's mask
  std::uint8_t kind = 0;      // 0 paint, 1 Quick Mask, 2 finish only (nothing committed)
  friend bool operator==(const StrokeCommitData&, const StrokeCommitData&) = default;
};

// A stroke whose finish was asked for and whose end has not come in yet.
struct PendingStrokeCommit {
  StrokeCommitData stroke;
  Instant deadline{};
  Instant limit{};  // the deadline never moves past it
};

// Deadline 3 s and limit 30 s after `now`.
PendingStrokeCommit make_pending_stroke_commit(const StrokeCommitData& stroke, Instant now);

// What the application state keeps of the live stroke.
struct LiveStrokeState {
  std::optional<PendingStrokeCommit> pending_commit;
  // The latest LastDab reply (canvas pixels), kept only while no commit is pending.
  std::optional<paint::Vec2> last_dab_position;
  bool stroke_in_progress = false;
  // Canvas pixels, bounds inclusive. The first is turned into dirty tiles when
  // the stroke ends; the second is re-rendered by the next frame.
  std::optional<paint::DirtyRect> pending_dirty_rect;
  std::optional<paint::DirtyRect> overlay_dirty_rect;
};

// The union of each rectangle with `rect` (an absent one becomes `rect`).
void grow_dirty_rects(LiveStrokeState& state, const paint::DirtyRect& rect);

// The live overlay: the GPU texture that shows the stroke and tool previews
// (RGBA8, straight alpha) and the CPU buffer of the same size that the shape
// tools draw into.
struct StrokeOverlay {
  gpu::Queue queue;
  gpu::Texture texture;
  // The stroke's coverage beside its colour (single-channel, same size).
  gpu::Texture coverage;
  std::vector<std::uint8_t> pixels;  // width x height x 4
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What the drain calls outside itself.
class BrushReplyHost {
 public:
  virtual ~BrushReplyHost() = default;
  // One reply without waiting.
  virtual Received<paint::BrushWorkerOutput> try_recv() = 0;
  // One reply, waiting until the deadline at most; a reply already waiting
  // is taken even when the deadline has passed.
  virtual Received<paint::BrushWorkerOutput> recv_until(Instant /*deadline*/) { return try_recv(); }
  // Commits the finished stroke (into the active layer or its mask, or as a
  // vector path) with undo.
  virtual void commit_stroke(const PendingStrokeCommit& commit, paint::StrokeEnd result) = 0;
  // Replaces the worker and tells the user ("Brush processing stopped"),
  // saying whether the stroke was lost. The drain has already dropped the
  // pending commit.
  virtual void restart_worker(bool stroke_lost) = 0;
};

struct BrushReplyDrain {
  std::size_t replies = 0;
  bool disconnected = false;
  bool restarted = false;
};

// Takes every waiting reply: a Region is written into the overlay (clipped to
// it; a buffer shorter than 4 x width x height bytes is dropped) and grows
// both dirty rectangles by the part written; LastDab is stored unless a
// commit is pending; a stroke's end is committed when a commit is pending,
// else dropped. Then a disconnected worker is restarted (the stroke lost if
// one was in progress), and a pending commit past its deadline restarts the
// worker with the stroke lost. At most one restart a frame.
BrushReplyDrain drain_brush_worker_replies(LiveStrokeState& state, StrokeOverlay& overlay, BrushReplyHost& host,
                                           Instant now);

// Hands what the overlay gained since the last frame to the dirty-tile render:
// damage tracking turns on and the bounds grow by the overlay's rectangle,
// which is taken out, so the frame composes only the tiles a stroke touched.
// Nothing without a rectangle.
void take_overlay_damage(LiveStrokeState& state, DamageBounds& damage);
// Waits for the pending stroke's end and commits it: the pending commit is
// taken out; replies are applied as the drain applies them (cursor positions
// are ignored) until the stroke's end arrives, which is committed. A worker
// that disconnects, or sends nothing until the deadline, is restarted with
// the stroke lost. `now` reads the clock the deadlines are on. Nothing
// happens without a pending commit. True when the stroke's end was committed.
bool finish_pending_brush_stroke(LiveStrokeState& state, StrokeOverlay* overlay, BrushReplyHost& host,
                                 const std::function<Instant()>& now);

// Copies the rectangle (canvas pixels, bounds inclusive, clipped to the
// overlay) of the overlay's CPU pixels into its texture.
void upload_canvas_rect_to_gpu(StrokeOverlay& overlay, const paint::DirtyRect& rect);

// The shape tools' side of the preview.
struct ShapePreviewState {
  bool requested = false;  // taken (cleared) by every upload
  bool drag_active = false;
  bool overlay_has_content = false;
};

// Redraws the live shape or gradient preview into the overlay's CPU pixels;
// answers the changed rectangle (inclusive), or none when the whole overlay changed.
using DrawShapePreview = std::function<std::optional<paint::DirtyRect>()>;

// When a preview was requested while a shape drag shows content: redraws it
// and uploads the changed rectangle, or the whole overlay (both dirty
// rectangles then cover at least the whole canvas).
void upload_shape_preview(LiveStrokeState& state, StrokeOverlay& overlay, ShapePreviewState& shape,
                          CanvasSize canvas, const DrawShapePreview& draw_shape_tool_preview);

}  // namespace tamsel::render
