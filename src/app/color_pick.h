#pragma once
// Picking a colour from the picture: the Eyedropper tool, a temporary pick
// with Alt held over most painting tools, and a pick for the gradient stop
// armed in the gradient editor. A pick averages a square around the pixel
// under the pointer, over the active layer or over the visible composite
// ("Sample all layers"), in linear light, and sets the main colour or the
// armed stop. A drag keeps picking from a copy of the sampled image taken
// when it began, without rendering or reading back again.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/touch_color_pick.h"
#include "paint/color_sampling.h"

namespace tamsel::app {

struct AppState;

// The radius a pick uses at most, whatever the setting holds.
inline constexpr std::uint32_t kPickMaxRadius = 300;

// The picked-colour word: bit 0 set when a colour was found, bits 8..31
// holding R, G, B (R highest).
std::uint32_t picked_color_word(const std::optional<paint::SampledRgb>& color);

// The colour pick's and the Alt-click layer pick's state.
struct CanvasPickState {
  // The image a drag samples, filled when the drag needs it and dropped at
  // the release.
  std::optional<EyedropperSample> sample;
  // A press took pick mode; its drags pick and its release ends it.
  bool picking = false;
  // 1: Alt-click picks the layer under the pointer (pointer_hover.h). Off
  // by default, where Alt picks colours with the painting tools.
  std::uint8_t alt_layer_pick_option = 0;
  // Whether the last press was an Alt-click layer pick.
  bool alt_layer_pick_taken = false;
};

// Whether Alt turns a press of the active tool into a colour pick: the
// painting tools, Fill and the shape and Gradient tools do; the selection,
// Transform, Crop, Magic Wand, Colorize, Eyedropper, Layer Move, Mesh and
// Liquefy tools and the vector tools (36..62) do not.
bool alt_pick_applies(const AppState& app);

// A full pick at a window point: pending pixel work lands first, then the
// square of the setting's radius around the pixel is averaged over the
// active layer or the composite. Nothing off the canvas, after a recorded
// device failure or when the layer cannot be read; a composite that cannot
// be had says so on the canvas.
void eyedropper_press(AppState& app, double x, double y);
// A pick from the image the drag took; a drag without one picks as a press
// does. A transparent spot is passed over silently.
void eyedropper_drag(AppState& app, double x, double y);
// Finishes pending pixel work and gives the image a pick samples: the
// composite, or the active layer (premultiplied, as its tiles hold it).
std::optional<EyedropperSample> prepare_pick_sample(AppState& app);
// A found colour goes into the armed gradient stop (its use-main flag
// cleared) or else into the main colour; nothing found says the spot is
// transparent.
void apply_picked_color(AppState& app, std::uint32_t word);
// Disarms the armed stop pick; when one was armed, the Gradient tool's
// gradient goes into the settings, which are saved (a failed save is ignored).
void save_gradient_settings_if_changed(AppState& app);

// Pick mode of the press dispatcher: the first sample of a press picks in
// full, later ones drag, and the end drops the image and disarms the stop.
void pick_mode_sample(AppState& app, double x, double y);
void end_pick_mode(AppState& app);

// The loupe of the open screen pick for this frame: its 9 x 9 RGBA pixels,
// row-major, and the pointer position; none without a screen pick.
std::optional<std::pair<std::array<std::uint8_t, 324>, std::array<float, 2>>> screen_pick_loupe(
    const AppState& app);

}  // namespace tamsel::app
