#include "app/stroke_layer_render.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/hub_steps.h"
#include "app/stroke_lifecycle.h"
#include "paint/stroke_replay.h"
#include "paint/stroke_tiles.h"
#include "render/canvas_invalidation.h"
#include "render/layer_readback.h"
#include "render/render_into_tile.h"
#include "render/stroke_commit.h"

namespace tamsel::app {

namespace {

constexpr std::uint64_t kReplayTileSide = document::kTileSide;

// The listed tiles under the requested rectangle; none when it misses the canvas.
std::vector<std::uint64_t> replay_tiles_in_rect(StrokeRect r, std::uint32_t w, std::uint32_t h, std::uint64_t across,
                                                std::uint64_t down) {
  const bool misses = !(r[2] >= 0) || !(r[3] >= 0) || !(r[0] < float(w)) || !(r[1] < float(h)) || !(r[1] <= r[3]) ||
                      !(r[0] <= r[2]);
  if (misses) return {};
  const auto x0 = static_cast<std::uint64_t>(std::max(r[0], 0.0f));
  const auto y0 = static_cast<std::uint64_t>(std::max(r[1], 0.0f));
  const auto x1 = static_cast<std::uint64_t>(std::max(std::min(r[2], float(w - 1)), 0.0f));
  const auto y1 = static_cast<std::uint64_t>(std::max(std::min(r[3], float(h - 1)), 0.0f));
  return render::tile_indices_in_rect_on_grid(x0, y0, x1, y1, across, down);
}

paint::DirtyRect replay_tile_area(std::uint64_t index, std::uint64_t across, std::uint32_t w, std::uint32_t h) {
  const std::uint64_t x = (index % across) * kReplayTileSide, y = (index / across) * kReplayTileSide;
  return {x, y, std::min<std::uint64_t>(x + kReplayTileSide - 1, w - 1),
          std::min<std::uint64_t>(y + kReplayTileSide - 1, h - 1)};
}

bool replay_rects_meet(const paint::DirtyRect& a, const paint::DirtyRect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

}  // namespace

std::optional<StrokeRect> unite_stroke_rects(std::optional<StrokeRect> a, std::optional<StrokeRect> b) {
  if (!a) return b;
  if (!b) return a;
  return StrokeRect{std::min((*a)[0], (*b)[0]), std::min((*a)[1], (*b)[1]), std::max((*a)[2], (*b)[2]),
                    std::max((*a)[3], (*b)[3])};
}

std::optional<std::size_t> stroke_layer_index(const AppState& app, std::uint64_t layer_id) {
  if (!app.documents.document) return std::nullopt;
  const auto& layers = app.documents.document->layers;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].id == layer_id) return i;
  }
  return std::nullopt;
}

std::vector<std::uint64_t> rerender_layer_strokes_in_rect(AppState& app, std::size_t layer_index, StrokeRect rect) {
  if (!app.documents.document_open || !app.documents.document) return {};
  document::Document& doc = *app.documents.document;
  if (layer_index >= doc.layers.size() || !doc.layers[layer_index].vector_strokes) return {};
  auto& store = app.canvas.tile_store.device;
  if (!store || store->device_health()) return {};
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  if (w == 0 || h == 0) return {};
  const std::uint64_t across = (w + kReplayTileSide - 1) / kReplayTileSide;
  const std::uint64_t down = (h + kReplayTileSide - 1) / kReplayTileSide;
  document::Layer& layer = doc.layers[layer_index];
  document::VectorStrokes& content = *layer.vector_strokes;
  const bool whole = content.stale;
  std::vector<std::uint64_t> tiles;
  if (whole) {
    for (std::uint64_t i = 0; i < across * down; ++i) tiles.push_back(i);
  } else {
    tiles = replay_tiles_in_rect(rect, w, h, across, down);
  }
  std::erase_if(tiles, [&](std::uint64_t i) { return i >= layer.pixels.slots.size(); });
  if (tiles.empty()) return {};

  StrokeLayerState& state = app.stroke_layers;
  if (!paint::ensure_stroke_buffers(state.buffers, w, h)) return {};
  const std::vector<document::VectorStrokeRef> strokes = content.strokes;
  // The listed tiles are painted from nothing; the old ones are kept until
  // the work has succeeded, so a failure leaves the layer as it was.
  std::vector<std::pair<std::uint64_t, document::TileRef>> old;
  old.reserve(tiles.size());
  for (const std::uint64_t i : tiles) old.emplace_back(i, document::put_grid_tile(layer.pixels, i, nullptr));
  doc.revision += 1;

  paint::DirtyRect window = replay_tile_area(tiles.front(), across, w, h);
  for (const std::uint64_t i : tiles) {
    const paint::DirtyRect a = replay_tile_area(i, across, w, h);
    window = {std::min(window.x0, a.x0), std::min(window.y0, a.y0), std::max(window.x1, a.x1),
              std::max(window.y1, a.y1)};
  }
  // Without the canvas's GPU side nothing can be composited: a failure once a stroke needs it.
  std::optional<render::StrokeCommitContext> ctx = stroke_commit_context(app);
  std::optional<paint::DirtyRect> previous;
  bool failed = false;
  for (const document::VectorStrokeRef& stroke : strokes) {
    if (!stroke) continue;
    const auto& b = stroke->bounds;
    if (!(b[2] >= float(window.x0) && b[0] <= float(window.x1) + 1 && b[1] <= float(window.y1) + 1 &&
          b[3] >= float(window.y0))) {
      continue;
    }
    paint::clear_stroke_buffers_in_rect(nullptr, state.buffers, std::exchange(previous, std::nullopt));
    previous = paint::replay_layer_stroke(*stroke, state.buffers);
    if (!previous) continue;
    std::vector<std::uint64_t> hit;
    for (const std::uint64_t i : tiles) {
      if (replay_rects_meet(replay_tile_area(i, across, w, h), *previous)) hit.push_back(i);
    }
    if (hit.empty()) continue;
    if (!ctx) {
      failed = true;
      break;
    }
    std::vector<StrokeTileCommit> painted;
    for (const std::uint64_t i : hit) {
      StrokeTileCommit t{i, std::vector<std::uint8_t>(document::kTileBytes, 0)};
      paint::copy_stroke_tile_rgba(state.buffers, i % across, i / across, t.rgba);
      painted.push_back(std::move(t));
    }
    write_stroke_tiles_to_overlay(*app.hub.stroke_overlay, painted, across);
    const float opacity = stroke->brush ? stroke->brush->opacity : 1.0f;
    auto copies = render::prepare_tile_copies(*ctx, layer_index, hit, opacity, false, render::blend_code_of_mode(0));
    if (!copies) {
      failed = true;
      break;
    }
    for (auto& [i, tile] : copies->replacements) document::put_grid_tile(layer.pixels, i, std::move(tile));
  }
  paint::clear_stroke_buffers_in_rect(nullptr, state.buffers, previous);
  if (app.hub.stroke_overlay && app.gpu) clear_stroke_preview_targets(app.gpu->device, *app.hub.stroke_overlay);

  if (failed) {
    for (auto& [i, tile] : old) document::put_grid_tile(layer.pixels, i, std::move(tile));
    content.stale = true;
  } else if (whole) {
    content.stale = false;
    content.painted_cels.clear();
    content.own_painted = false;
  }
  render::mark_canvas_tiles_dirty(app.canvas.invalidation, tiles);
  render::mark_layer_tiles_dirty(app.canvas.invalidation.layer_changed_tiles, render::CanvasSize{w, h}, layer.id,
                                 tiles);
  if (failed) return {};
  return tiles;
}

}  // namespace tamsel::app
