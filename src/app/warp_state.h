#pragma once
// What the Mesh Warp and Liquefy sessions keep in the application state.
//
// Liquefy: one stroke is one session. The press copies every target layer
// into a canvas-sized GPU texture (the canvas shows the copy in place of the
// layer while the stroke lasts), pointer motion becomes spaced samples, each
// frame draws the new samples as dabs into the copies, and the release
// writes the touched tiles back into the layers as one undo step. Nothing in
// a layer changes before the release.
//
// Mesh Warp: warp_mesh.h.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/clock.h"
#include "document/mesh_grid.h"
#include "paint/liquefy_samples.h"
#include "paint/stamp_kernels.h"
#include "render/layer_stack_draw.h"
#include "render/liquefy_pass.h"
#include "render/mesh_warp_pass.h"
#include "render/render_into_tile.h"
#include "render/transform_gpu.h"

namespace tamsel::app {

struct LiquefyTarget {
  std::uint64_t layer_id = 0;
  render::LiquefyTargetView copy;  // canvas-sized, stored bytes
};

struct LiquefySession {
  std::optional<paint::DirtyRect> dirty;  // union of the pixels drawn so far
  std::vector<LiquefyTarget> targets;     // in the order of the layer selection
  std::vector<paint::LiquefySample> samples;  // not drawn yet
  std::vector<std::uint8_t> touched_tiles;    // one byte per canvas tile
  render::LiquefyStrokeGpu gpu;
  render::LiquefyStrokeValues values;
  paint::LiquefySampler sampler{paint::liquefy_brush_geometry(12)};
  std::optional<Instant> repeat_at;  // the next held-pointer step (not for Push)
  std::array<float, 2> repeat_anchor{};  // window position where the repeat was last armed
  bool changed = false;  // a pass drew at least one dab
};

// The lifted pixels cropped to the grid rectangle, kept for the retained record.
struct MeshSourceImage {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

struct MeshWarpSession {
  std::optional<std::uint64_t> drag;  // the point being dragged
  // The warped pixels' bounds at the previous preview (inclusive).
  std::optional<std::array<std::uint64_t, 4>> last_bounds;
  document::MeshGrid grid;
  MeshSourceImage source;
  // The lifted pixels (canvas-sized), the layer's pixels after the lift and
  // the preview target the canvas draws in place of the layer.
  render::TransformLayerGpu layer_gpu;
  render::MeshWarpGpu mesh_gpu;
  std::uint64_t layer_id = 0;
  std::array<float, 2> grab_offset{};  // point minus pointer at the press that started the drag
};

struct WarpState {
  std::unique_ptr<LiquefySession> liquefy;
  std::unique_ptr<MeshWarpSession> mesh;
  // Canvas copies of ended strokes, reused by the next press.
  std::vector<render::LiquefyTargetView> liquefy_pool;
  std::optional<render::LiquefyPipeline> liquefy_pipeline;
  gpu::Sampler sampler;  // where the canvas resources have none
  std::optional<render::MeshWarpPipeline> mesh_pipeline;
  std::optional<render::TileRenderResources> commit_resources;
  // Pointer input asked for the session's GPU work; taken once per frame.
  bool rerender_requested = false;
  // The layers the canvas draws from a session's copy while it lasts.
  std::unordered_map<std::uint64_t, render::SessionLayerSource> preview_layers;
};

}  // namespace tamsel::app
