#pragma once
// The stroke of the tools that paint on the CPU (Smudge, Blur, Clone and
// Heal): the pointer
// handler turns samples into dabs and queues them; the per-frame step applies
// the queue to the stroke buffers and uploads the changed rectangle into the
// stroke preview targets (the live overlay's colour texture and its one-channel
// opacity texture), from which the renderer shows the stroke over the layer;
// the release commits the tiles under the stroke rectangle as one history
// entry. The layer's pixels are read through the tile store only where dabs
// reach, tile by tile, once per stroke.
//
// Threads: UI thread only; the dab rows and blur passes run on the pool.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "commands/tool_state.h"
#include "paint/blur_dabs.h"
#include "paint/smudge_dabs.h"
#include "paint/stroke_scratch.h"
#include "paint/stroke_smoother.h"
#include "paint/symmetry.h"
#include "platform/pointer_sample.h"
#include "render/layer_readback.h"

namespace tamsel::app {

struct AppState;

inline constexpr commands::ToolId kToolSmudge = 5;
inline constexpr commands::ToolId kToolBlur = 6;

// The CPU tools' stroke state in the application state.
struct CpuToolStroke {
  paint::StrokeScratch scratch;
  paint::StrokeSmoother smoother;
  std::vector<paint::Dab> emitted;
  // The tool of the stroke in progress (Smudge or Blur), and whether it paints into the layer's mask.
  commands::ToolId tool = kToolSmudge;
  bool stroke_on_mask = false;
  paint::SmudgeSession smudge;
  paint::BlurStroke blur;
  // The round tip made for a Smudge brush without a tip image; kept until the stroke ends.
  paint::SharedTip generated_tip;
  // The painting symmetry of the stroke, taken from the guide at its press
  // (copy 0 alone while off).
  paint::SymmetrySettings symmetry;
  // The Smudge tool's "Sample all layers" option.
  bool sample_all_layers = false;
  // The last positive, finite view zoom.
  float last_valid_zoom = 1.0f;
};

// The brush a CPU tool paints with: the Smudge or Blur tool's own brush, else
// (a brush tool whose preset smudges or blurs) the tool's preset.
paint::BrushData cpu_tool_brush(const AppState& app, commands::ToolId tool);

// A layer that keeps editable vector brush strokes takes no CPU tool stroke:
// true (after telling the user on a press, naming the tool) when the active layer is one.
bool cpu_tool_refused_on_vector_layer(AppState& app, platform::PointerPhase phase, const char* tool_name);

// The point of a window sample in canvas pixels for a CPU tool: clamped to
// the canvas and pulled onto the perspective guides.
paint::Vec2 cpu_tool_point(AppState& app, const platform::CanvasPointerSample& s);

// The press steps the two tools share, after their vector-layer check: false
// ends the press (a locked layer, or stroke buffers that cannot be had, which
// is told). On success the stroke session is open on the active layer (a
// layer inserted above the Paper first) and the previous stroke's pixels are
// cleared from the stroke buffers.
bool begin_cpu_tool_press(AppState& app, commands::ToolId tool);
// The flags the press and every move set.
void mark_cpu_tool_sample(AppState& app);

// The smoother's time and view scale for the next sample.
void prepare_cpu_tool_smoother(AppState& app);

// One frame's work of the stroke in progress: the Smudge, Blur and Clone steps, then
// the upload. False when the stroke had to be abandoned.
bool run_cpu_tool_steps(AppState& app);

// The changed rectangle of the stroke buffers into the preview targets.
void upload_pending_tile_region(AppState& app);

// Ends the Smudge session and clears the opacity plane.
void reset_stroke_scratch(AppState& app);

// Commits the CPU tool stroke in progress (a last step, then the tiles under
// the stroke rectangle as one history entry) and ends it.
void commit_cpu_tool_stroke(AppState& app);
// Ends the CPU tool stroke in progress without committing anything.
void abandon_cpu_tool_stroke(AppState& app);

// The listed tiles of a layer's pixels (straight colour) or its mask (grey,
// opaque), read through the tile store; tiles the grid does not hold come
// back transparent (pixels) or white (mask). None when the layer (or its
// mask) is gone or a read fails.
std::optional<std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>> capture_target_tiles(
    render::TileReader& reader, const AppState& app, std::uint64_t layer_id, std::span<const std::uint64_t> tiles,
    bool from_mask);

// Colour bytes multiplied by alpha in gamma space ((c x a + 127) / 255), in place.
void premultiply_gamma_in_place(std::span<std::uint8_t> rgba);

// The stroke over one tile of layer pixels (premultiplied linear RGBA8 as
// stored): each pixel becomes the layer's pixel with the stroke's colour laid
// over it by its coverage, the opacity plane deciding how much of the laid
// paint is opaque; a transparency-locked layer keeps its alpha.
void compose_cpu_stroke_over_tile(const paint::StrokeScratch& scratch, std::uint64_t tile_index,
                                  std::uint64_t tiles_across, bool keep_alpha, std::span<std::uint8_t> tile);

}  // namespace tamsel::app
