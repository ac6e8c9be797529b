#pragma once
// The Fill tool's queue: a click only queues a `FillRequest` (tool_press);
// `run_queued_fills` performs the queued fills in click order, once per frame
// and before every command, so nothing reads or changes pixels without a fill
// the user already clicked. One fill finds its region on the sampled pixels
// (the reference layer, the composite or the active layer), grows or shrinks
// it, softens its edge, paints it (flat colour or the tool gradient) and
// composites it into the target layers or the mask being edited, one history
// entry per layer. Painting symmetry makes one click several fills that undo
// as one step.
//
// The region search runs on the data-parallel pool; the canvas-sized region
// buffer is kept between fills. A fill that cannot get its working memory is
// refused with a notice.
//
// Threads: UI thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/tool_pixel_changes.h"

namespace tamsel::app {

struct AppState;

// The pixels a fill or Enclose and Fill matches against: canvas-sized RGBA8.
struct FillSourceImage {
  enum class Kind : std::uint8_t { reference_layer, composite, active_layer, blank };
  std::vector<std::uint8_t> pixels;
  bool premultiplied = true;
  Kind kind = Kind::active_layer;
};

// What the fills read of subsystems built elsewhere.
class FillServices {
 public:
  virtual ~FillServices() = default;
  // The reference layer's pixels; none without a reference layer.
  virtual std::optional<FillSourceImage> reference_layer_pixels(AppState&) { return std::nullopt; }
  // The committed document flattened; none when it cannot be had. By default
  // the layer stack composed on the CPU after the GPU-newer tiles were read back.
  virtual std::optional<std::vector<std::uint8_t>> flattened_canvas_image(AppState& app);
  // The current frame shows the layer through a transform keyframe.
  virtual bool is_layer_key_transformed(const AppState&, std::uint64_t /*layer_id*/) const { return false; }
  virtual LayerChangeServices& layer_changes() { return default_layer_change_services(); }
};

FillServices& default_fill_services();

// Drains the fill queue (see above). Never fails: refusals are notices or
// prompts, and a technical failure ends the fill that met it.
void run_queued_fills(AppState& app, FillServices& services = default_fill_services());

// The pixels to match: the reference layer's, else with `sample_all_layers`
// the composite, else the active layer's (`blank_bottom`: a transparent image
// in place of the bottom layer's). None when the source cannot be had.
std::optional<FillSourceImage> sample_fill_source(AppState& app, FillServices& services, bool sample_all_layers,
                                                  bool blank_bottom);

}  // namespace tamsel::app
