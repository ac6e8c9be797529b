#pragma once
// The live effects preview: while a session changes a layer's pixels only on
// the GPU (a pending Transform, Mesh Warp, Liquefy, text edit or filter
// preview), the effect outputs generated from that layer follow the preview
// without touching the document. The sessions post a request whenever they
// change previewed pixels; once per frame the affected outputs are rendered
// again from the session's prospective owner pixels and kept in a map the
// canvas renderer draws in place of the output layers' stored pixels. A
// session whose effects cannot be planned is refused at its start; one whose
// preview fails later is cancelled with a notice. Ending a session discards
// the preview and repaints what it covered.
//
// UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "gpu/device.h"
#include "paint/stamp_kernels.h"

namespace tamsel::app {

struct AppState;

enum class LivePreviewKind : std::uint8_t { transform = 0, mesh_warp = 1, liquefy = 2, text_edit = 3, filter_preview = 4 };

// What a session's preview pass posts; the layer id is used by the text edit
// and the filter preview.
struct LivePreviewRequest {
  LivePreviewKind kind = LivePreviewKind::transform;
  std::uint64_t layer_id = 0;
};

// A generated output's preview: whether it covers a rectangle (inclusive
// pixels) and its canvas-sized premultiplied RGBA8 pixels.
struct LivePreviewEntry {
  bool covers = false;
  paint::DirtyRect rect;
  gpu::Texture texture;
  gpu::TextureView view;
};

// One live-effect owner reached from the targets and its generated outputs.
struct LivePreviewPlan {
  std::uint64_t owner_id = 0;
  std::vector<std::uint64_t> outputs;
};

// A rendered output (straight colour, canvas-sized RGBA8).
struct LivePreviewOutput {
  std::uint64_t layer_id = 0;
  bool covers = false;
  paint::DirtyRect rect;
  std::vector<std::uint8_t> pixels;
};

// What the preview needs of the planner, the effects renderer and the
// sessions. The defaults plan the targets that own live effects, render them
// on the CPU, and know no sessions (their owners override these).
class LiveEffectsPreviewServices {
 public:
  virtual ~LiveEffectsPreviewServices() = default;
  virtual Result<std::vector<LivePreviewPlan>> plan(const AppState& app, std::span<const std::uint64_t> targets,
                                                    bool mesh_warp);
  // One output per planned output id, from the owners' prospective pixels (in plan order).
  virtual Result<std::vector<LivePreviewOutput>> render(AppState& app, std::span<const LivePreviewPlan> plans,
                                                        std::span<const std::vector<std::uint8_t>> sources);
  // The layers a running session of the kind changes (Transform: its
  // sources; Mesh Warp: its layer; Liquefy: its targets).
  virtual std::vector<std::uint64_t> session_layer_ids(const AppState&, LivePreviewKind) { return {}; }
  // The session's prospective pixels of one of its layers (canvas-sized
  // RGBA8: Transform and Liquefy read their per-layer copy back; the text
  // edit and the filter preview give their pending buffer). None: the layer
  // is not one of the session's.
  // By default only the filter preview's buffer is known.
  virtual std::optional<Result<std::vector<std::uint8_t>>> session_layer_pixels(AppState& app, LivePreviewKind kind,
                                                                                std::uint64_t layer_id);
  // The owner layer's stored pixels (canvas-sized RGBA8).
  virtual Result<std::vector<std::uint8_t>> layer_pixels(AppState& app, std::uint64_t layer_id);
  // Cancels the running session of the kind.
  virtual void cancel_session(AppState& app, LivePreviewKind kind);
};

// The preview's state (see the header comment).
struct LiveEffectsPreviewState {
  std::optional<LivePreviewRequest> request;
  std::unordered_map<std::uint64_t, LivePreviewEntry> map;  // by generated output layer id
  // The union of everything drawn since the preview began.
  std::optional<paint::DirtyRect> bounds;
  // Mesh Warp's warp result (canvas-sized RGBA8, read back from the result
  // target the warp renders into); the warp session sets it while it runs.
  std::function<Result<std::vector<std::uint8_t>>(AppState&)> mesh_warp_result;
  std::shared_ptr<LiveEffectsPreviewServices> services;  // none: the defaults
};

// Before a session starts: false (after the notice "{tool} cannot start")
// when the targets' live effects cannot be planned.
bool check_live_effects_preview(AppState& app, std::span<const std::uint64_t> target_ids, bool mesh_warp,
                                std::string_view tool_name);

// A session's preview pass changed previewed pixels.
void post_live_preview_request(AppState& app, LivePreviewKind kind, std::uint64_t layer_id = 0);

// Drops the request and every entry, and repaints the tiles the preview covered.
void discard_live_preview(AppState& app);

// Once per frame: renders the outputs the request affects (see the header comment).
void update_live_effects_preview(AppState& app);

// Discards the preview, cancels the session of the kind and says why.
void stop_unsafe_live_preview(AppState& app, LivePreviewKind kind, std::string_view reason);

// The alpha of the Mesh Warp preview source: the union of the warp result's
// coverage `t` and the owner layer's `l`, t + ((255 - t) l + 127) / 255.
std::uint8_t mesh_warp_prospective_alpha(std::uint8_t t, std::uint8_t l);

}  // namespace tamsel::app
