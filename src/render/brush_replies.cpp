#include "render/brush_replies.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <variant>

namespace tamsel::render {

namespace {

// The part of a w x h rectangle at (x, y) inside the overlay, as an extent
// from the same origin (clipping only ever cuts the right and bottom).
struct OverlayClip {
  std::uint32_t width = 0, height = 0;
};

OverlayClip clip_to_overlay(const StrokeOverlay& overlay, std::uint64_t x, std::uint64_t y, std::uint64_t w,
                            std::uint64_t h) {
  if (x >= overlay.width || y >= overlay.height) return {};
  return {static_cast<std::uint32_t>(std::min<std::uint64_t>(w, overlay.width - x)),
          static_cast<std::uint32_t>(std::min<std::uint64_t>(h, overlay.height - y))};
}

// 4 x w x h, or nothing when it does not fit 64 bits.
std::optional<std::uint64_t> overlay_rgba_bytes(std::uint64_t w, std::uint64_t h) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (w != 0 && h > kMax / 4 / w) return std::nullopt;
  return w * h * 4;
}

void write_region_to_overlay(LiveStrokeState& state, StrokeOverlay& overlay, const paint::Region& region) {
  if (region.width == 0 || region.height == 0) return;
  const std::uint64_t row_bytes = std::uint64_t{region.width} * 4;
  const auto needed = overlay_rgba_bytes(region.width, region.height);
  // A region that does not hold its own pixels, or whose rows a texture
  // write cannot describe, is a fault of the sender: drop it.
  if (!needed || region.pixels.size() < *needed || row_bytes > std::numeric_limits<std::uint32_t>::max()) return;
  const OverlayClip clip = clip_to_overlay(overlay, region.x, region.y, region.width, region.height);
  if (clip.width == 0 || clip.height == 0) return;
  overlay.queue.write_texture({overlay.texture, 0, {region.x, region.y, 0}}, region.pixels,
                              {0, static_cast<std::uint32_t>(row_bytes), region.height},
                              {clip.width, clip.height, 1});
  grow_dirty_rects(state, {region.x, region.y, std::uint64_t{region.x} + clip.width - 1,
                           std::uint64_t{region.y} + clip.height - 1});
}

// A worker that is still producing the stroke's pixels gets more time.
void extend_pending_deadline(PendingStrokeCommit& pending, const paint::Region& region, Instant now) {
  if (region.width == 0 || region.height == 0) return;
  pending.deadline = std::max(pending.deadline, std::min(now + kStrokeFinishTimeout, pending.limit));
}

void restart_worker_from_drain(LiveStrokeState& state, BrushReplyHost& host, BrushReplyDrain& drain, bool stroke_lost) {
  state.pending_commit.reset();
  host.restart_worker(stroke_lost);
  drain.restarted = true;
}

}  // namespace

PendingStrokeCommit make_pending_stroke_commit(const StrokeCommitData& stroke, Instant now) {
  return {stroke, now + kStrokeFinishTimeout, now + kStrokeFinishLimit};
}

void grow_dirty_rects(LiveStrokeState& state, const paint::DirtyRect& rect) {
  state.pending_dirty_rect = paint::merge_rects(state.pending_dirty_rect, rect);
  state.overlay_dirty_rect = paint::merge_rects(state.overlay_dirty_rect, rect);
}

void take_overlay_damage(LiveStrokeState& state, DamageBounds& damage) {
  if (!state.overlay_dirty_rect) return;
  damage.tracking = true;
  damage.rect = paint::merge_rects(damage.rect, std::exchange(state.overlay_dirty_rect, std::nullopt));
}

BrushReplyDrain drain_brush_worker_replies(LiveStrokeState& state, StrokeOverlay& overlay, BrushReplyHost& host,
                                           Instant now) {
  BrushReplyDrain drain;
  for (;;) {
    Received<paint::BrushWorkerOutput> received = host.try_recv();
    if (received.status == RecvStatus::disconnected) {
      drain.disconnected = true;
      break;
    }
    if (!received.has_value()) break;
    ++drain.replies;
    paint::BrushWorkerOutput& reply = *received.value;
    if (auto* region = std::get_if<paint::Region>(&reply)) {
      write_region_to_overlay(state, overlay, *region);
      if (state.pending_commit) extend_pending_deadline(*state.pending_commit, *region, now);
      region->pixels = {};
    } else if (auto* dab = std::get_if<paint::Cursor>(&reply)) {
      if (!state.pending_commit) state.last_dab_position = paint::Vec2{dab->x, dab->y};
    } else if (auto* end = std::get_if<paint::StrokeEnd>(&reply)) {
      if (!state.pending_commit) continue;  // the stroke was given up already
      const PendingStrokeCommit commit = *std::exchange(state.pending_commit, std::nullopt);
      host.commit_stroke(commit, std::move(*end));
    }
  }
  if (drain.disconnected) restart_worker_from_drain(state, host, drain, state.stroke_in_progress);
  if (state.pending_commit && now >= state.pending_commit->deadline) restart_worker_from_drain(state, host, drain, true);
  return drain;
}

bool finish_pending_brush_stroke(LiveStrokeState& state, StrokeOverlay* overlay, BrushReplyHost& host,
                                 const std::function<Instant()>& now) {
  if (!state.pending_commit) return false;
  PendingStrokeCommit pending = *std::exchange(state.pending_commit, std::nullopt);
  for (;;) {
    Received<paint::BrushWorkerOutput> received = host.recv_until(pending.deadline);
    if (!received.has_value()) {
      // Timed out or disconnected: the stroke is lost.
      host.restart_worker(true);
      return false;
    }
    paint::BrushWorkerOutput& reply = *received.value;
    if (auto* region = std::get_if<paint::Region>(&reply)) {
      if (overlay) write_region_to_overlay(state, *overlay, *region);
      extend_pending_deadline(pending, *region, now());
    } else if (auto* end = std::get_if<paint::StrokeEnd>(&reply)) {
      host.commit_stroke(pending, std::move(*end));
      return true;
    }
  }
}

void upload_canvas_rect_to_gpu(StrokeOverlay& overlay, const paint::DirtyRect& rect) {
  if (rect.x1 < rect.x0 || rect.y1 < rect.y0) return;
  const auto whole = overlay_rgba_bytes(overlay.width, overlay.height);
  if (!whole || overlay.pixels.size() < *whole) return;
  const OverlayClip clip = clip_to_overlay(overlay, rect.x0, rect.y0, rect.x1 - rect.x0 + 1, rect.y1 - rect.y0 + 1);
  if (clip.width == 0 || clip.height == 0) return;
  const std::uint64_t stride = std::uint64_t{overlay.width} * 4;
  overlay.queue.write_texture(
      {overlay.texture, 0, {static_cast<std::uint32_t>(rect.x0), static_cast<std::uint32_t>(rect.y0), 0}},
      overlay.pixels, {rect.y0 * stride + rect.x0 * 4, static_cast<std::uint32_t>(stride), clip.height},
      {clip.width, clip.height, 1});
}

void upload_shape_preview(LiveStrokeState& state, StrokeOverlay& overlay, ShapePreviewState& shape,
                          CanvasSize canvas, const DrawShapePreview& draw_shape_tool_preview) {
  const bool requested = std::exchange(shape.requested, false);
  if (!requested || !shape.drag_active || !shape.overlay_has_content) return;
  if (const std::optional<paint::DirtyRect> changed = draw_shape_tool_preview()) {
    upload_canvas_rect_to_gpu(overlay, *changed);
    grow_dirty_rects(state, *changed);
    return;
  }
  const auto whole = overlay_rgba_bytes(overlay.width, overlay.height);
  if (whole && overlay.pixels.size() >= *whole && overlay.width > 0 && overlay.height > 0) {
    overlay.queue.write_texture({overlay.texture, 0, {0, 0, 0}}, overlay.pixels, {0, overlay.width * 4, overlay.height},
                                {overlay.width, overlay.height, 1});
  }
  const std::uint64_t max_x = canvas.width > 0 ? canvas.width - 1 : 0;
  const std::uint64_t max_y = canvas.height > 0 ? canvas.height - 1 : 0;
  for (std::optional<paint::DirtyRect>* rect : {&state.pending_dirty_rect, &state.overlay_dirty_rect}) {
    const std::uint64_t x1 = *rect ? std::max(max_x, (*rect)->x1) : max_x;
    const std::uint64_t y1 = *rect ? std::max(max_y, (*rect)->y1) : max_y;
    *rect = paint::DirtyRect{0, 0, x1, y1};
  }
}

}  // namespace tamsel::render
