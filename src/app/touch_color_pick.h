#pragma once
// The touch colour pick: a finger held still on the canvas picks the colour
// under it. When the touch long press fires, the colour averaged around the
// touch point becomes the current colour (or the colour of the gradient stop
// being edited) and a pick session opens; moving the same finger picks
// again until it lifts. The steps that end the touch and pick state when the
// application is interrupted (focus loss, resize, close, suspension, stopped
// graphics, blocked input) are here too.
//
// The pick reads the application through `TouchPickServices`: the canvas
// checks, the pending-pixel-work step, the flattened document, the
// eyedropper's sampling and the colour targets belong to other areas. An
// absent session slot (null) stands for "no application state yet".
//
// UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/touch_gestures.h"
#include "common/clock.h"
#include "render/flattened_image.h"
#include "settings/settings.h"

namespace tamsel::app {

// TouchPickEvent kinds.
inline constexpr std::uint64_t kTouchPickLongPress = 0;  // fired; position: where the touch started
inline constexpr std::uint64_t kTouchPickMoved = 1;      // the long-pressing touch moved after it fired
inline constexpr std::uint64_t kTouchPickLifted = 2;     // it lifted after the press fired
inline constexpr std::uint64_t kTouchPickEnded = 3;      // it was cancelled, or the long press was

// How long a single finger must rest on the canvas before the long press
// fires: the usual press-and-hold time of touch platforms.
inline constexpr Duration kTouchLongPressDelay = std::chrono::milliseconds(500);
// A pending long press ends when its finger strays more than 8 pixels.
inline constexpr float kTouchLongPressSlopSquared = 64.0f;

// The eyedropper radius a touch pick samples with at most.
inline constexpr std::uint32_t kTouchPickMaxRadius = 300;
// The loupe's neighbourhood: 9 x 9 pixels around the picked one.
inline constexpr std::uint32_t kPickNeighbourhoodSide = 9;

struct TouchPickEvent {
  std::uint64_t kind = kTouchPickLongPress;
  std::uint64_t touch_id = 0;
  TouchPoint position{};  // physical window pixels
};

enum class LongPressPhase : std::uint8_t { empty, pending, fired };

// The touch long press the timer step keeps and fires.
struct TouchLongPress {
  LongPressPhase phase = LongPressPhase::empty;
  Instant deadline{};
  std::uint64_t touch_id = 0;
  TouchPoint start{};
};

// The handler's touch and pick state.
struct TouchPickState {
  TouchLongPress long_press;
  std::unordered_map<std::uint64_t, TouchPoint> touches;  // in contact
  bool touch_active = false;
  bool pen_active = false;  // the handler's pen-active flag
};

// The 9 x 9 samples (RGBA, row by row) around a pixel and its own colour.
struct PixelNeighbourhood {
  std::array<std::uint8_t, kPickNeighbourhoodSide * kPickNeighbourhoodSide * 4> samples{};
  std::array<std::uint8_t, 4> centre{};
};

// An RGBA8 image (rows top to bottom, no gaps) with its size.
struct PickImage {
  render::SharedRgbaImage pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The image the eyedropper samples and its sampling flag.
struct EyedropperSample {
  PickImage image;
  bool flag = false;
};

// The 9 x 9 neighbourhood of pixel (x, y) with coordinates clamped to the
// image; none when the image is empty, its byte count is not width x height x
// 4, or the pixel lies outside it.
std::optional<PixelNeighbourhood> sample_pixel_neighbourhood(const PickImage& image, std::uint32_t x,
                                                             std::uint32_t y);

// The colour averaged over the pixels within `radius` of pixel (x, y) (a
// disc, clipped to the image), weighted by coverage: the image's pixels are
// premultiplied, as images taken from tiles are. None for a transparent spot,
// an empty or mis-sized image, or a pixel outside it.
std::optional<settings::RgbColor> average_pick_color(const PickImage& image, std::uint32_t x, std::uint32_t y,
                                                     std::uint32_t radius);

// The pending colour pick opened by a touch long press; while it exists,
// touch moves pick again and the UI shows the loupe.
struct ColorPickSession {
  PixelNeighbourhood neighbourhood;
  TouchPoint screen_position{};
  EyedropperSample sampled;
  PickImage flattened;
};

// Puts a picked colour where a pick goes: into the gradient stop selected for
// editing when there is one and its index is valid (colour set, its
// use-the-current-colour flag cleared), else into the current colour. True
// when the stop took it.
bool apply_touch_picked_color(settings::RgbColor picked, std::vector<settings::ToolGradientStop>& stops,
                              std::optional<std::size_t> selected_stop, settings::RgbColor& current);

// What the pick reads and changes of the application.
struct TouchPickServices {
  // The pen input source reports a pen in contact.
  std::function<bool()> pen_in_contact;
  // Every condition of a long-press pick at a position other than the pen
  // and the pixel: a live document with its canvas shown, inside the canvas
  // frame, not over a panel, popup, the selection toolbar or a pointer-using
  // GUI, no filter dialog, camera view off, and no pending preview, save,
  // export, quit hold, pick session, canvas edit, transform, tool drag or
  // other canvas interaction.
  std::function<bool(TouchPoint)> long_press_allowed;
  // screen_point_to_canvas_pixel.
  std::function<std::optional<std::array<std::uint32_t, 2>>(TouchPoint)> canvas_pixel;
  // Finishes pending pixel work; the eyedropper's image and flag, or none.
  std::function<std::optional<EyedropperSample>()> finish_pending_pixel_work;
  // flattened_canvas_image with the canvas size; none when it fails.
  std::function<std::optional<PickImage>()> flattened_image;
  // The eyedropper radius setting.
  std::function<std::uint32_t()> eyedropper_radius;
  // average_color_in_area: none where the spot is transparent.
  std::function<std::optional<settings::RgbColor>(const EyedropperSample&, std::array<std::uint32_t, 2>,
                                                  std::uint32_t)>
      average_color_in_area;
  // Puts the colour into the selected gradient stop or the current colour
  // (apply_touch_picked_color over the application's records).
  std::function<void(settings::RgbColor)> apply_picked_color;
  // pick_color_at_point: samples and applies under a window position while a
  // session is open; true when it picked.
  std::function<bool(TouchPoint)> pick_color_at_point;
  std::function<void()> save_gradient_settings_if_changed;
  // The main window's repaint step (repaint_needed and the redraw-request rule).
  std::function<void()> repaint;
};

// The gesture step of a touch pick event; true when a repaint was requested.
// `session` is the application state's slot, null without an application state.
bool touch_color_pick_gesture(TouchPickState& state, std::optional<ColorPickSession>* session,
                              const TouchPickServices& services, const TouchPickEvent& event);

// Clears the long press; ends a pick the press had opened.
void cancel_touch_long_press(TouchPickState& state, std::optional<ColorPickSession>* session,
                             const TouchPickServices& services);

// Forgets every touch and ends the pick session (one repaint when there was one).
void end_touch_and_pick_state(TouchPickState& state, std::optional<ColorPickSession>* session,
                              const TouchPickServices& services);

}  // namespace tamsel::app
