#pragma once
// Colorize in the running application: the solve queue, the hint stroke
// being drawn, the deferred solve of a drop-leaks drag and the tool's
// options, with the solver pass that drains the queue and the operations
// that queue Colorize layers when what they depend on changes.
//
// A Colorize layer's pixels are never painted by hand: they are solved from
// its hints over its line layer (paint/colorize_solver.h) whenever its id is
// in the queue and `solve_pending_colorize_layers` runs (every frame, and
// before anything that needs settled pixels). The same call carries out the
// queued layer-effect and clone refreshes, so a change ripples from a line
// layer through a Colorize layer into its clones and effects in one call.
//
// Threads: UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace tamsel::app {

struct AppState;

// The passes of the layers that follow a Colorize layer (layer effects and
// clone layers), reached through this narrow interface; the defaults do
// nothing and report no work.
class ColorizeFollowerServices {
 public:
  virtual ~ColorizeFollowerServices() = default;
  // Carries out the queued refreshes; true when any work was done.
  virtual bool refresh_queued_layer_effects(AppState& app);
  virtual bool run_clone_refresh_pass(AppState& app);
  // A clone layer rebuilds the whole of its source at the next clone pass.
  virtual void queue_whole_clone_refresh(AppState& app, std::uint64_t clone_id);
  // A layer with live effects whose pixels changed.
  virtual void queue_layer_effects_refresh(AppState& app, std::uint64_t layer_id);
};

struct ColorizeWork {
  // Colorize layers whose colours are out of date.
  std::unordered_set<std::uint64_t> pending;
  // Canvas points of the hint being drawn, from the press to the commit.
  std::optional<std::vector<std::array<float, 2>>> pending_stroke;
  // The layer to solve once a drop-leaks drag ends.
  std::optional<std::uint64_t> deferred_solve;
  // Tool options copied into a new Colorize layer (the hint width and the
  // clear mode are `CanvasToolOptions`').
  std::optional<float> drop_leaks;
  bool lines_stop_color = true;
  std::shared_ptr<ColorizeFollowerServices> followers;
};

ColorizeFollowerServices& colorize_followers(AppState& app);

// At most this many cycles of Colorize, effects and clone passes per call.
inline constexpr int kColorizeSolveCycles = 4;
// 2^29 pixels: at 8 bytes a pixel more would exceed 4096 MiB.
inline constexpr std::uint64_t kMaxColorizePixels = 536'870'912;

void solve_pending_colorize_layers(AppState& app);

// "about {} MiB" (ceil(pixels / 131,072)), or "more" from 2^61 pixels on.
std::string colorize_memory_text(std::uint64_t pixels);

// Each adds to the queue and asks for a repaint; nothing outside Animation.
void queue_colorize_solves(AppState& app, std::span<const std::uint64_t> layer_ids);
void queue_all_colorize_solves(AppState& app);
// Every Colorize layer whose line layer is `layer_id`.
void queue_dependent_colorize_solves(AppState& app, std::uint64_t layer_id);
// Queues the deferred layer, if any (outside Animation).
void flush_deferred_colorize_solve(AppState& app);

}  // namespace tamsel::app
