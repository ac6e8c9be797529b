#pragma once
// The frame's view of the UI pass: it runs the window's UI once per frame and
// returns the commands queued meanwhile, the canvas rectangle the UI leaves
// and the delay after which the UI wants another frame; then it records the
// GUI's draw data over the frame's surface texture.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "commands/app_command.h"
#include "common/clock.h"
#include "gpu/command_encoder.h"
#include "ui/ui_pass_inputs.h"

namespace tamsel::ui {

struct UiPassOutput {
  std::vector<commands::AppCommand> commands;  // in queue order
  std::array<float, 4> canvas_rect{};          // the canvas widget's placement this frame
  std::optional<Duration> repaint_after;       // none: no further frame wanted
};

class UiPass {
 public:
  virtual ~UiPass() = default;
  virtual UiPassOutput run(const UiPassInputs& inputs) = 0;
  // Records this frame's GUI output over `target` (already holding the
  // backdrop and the canvas); may give extra command buffers to submit first.
  virtual std::vector<gpu::CommandBuffer> paint(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                                                std::uint32_t width, std::uint32_t height) = 0;
  // Whether the previous frame's output still fits a surface of this size
  // and scale (a canvas-only frame may then reuse it).
  virtual bool previous_output_valid(std::uint32_t width, std::uint32_t height, float pixels_per_point) const = 0;
  // The colour (linear light) the frame clears to behind the canvas and the GUI.
  virtual gpu::Color backdrop_color() const { return kDefaultBackdropColor; }
  // The device's resources of the GUI were let go (the window went to the
  // background, or the device was replaced): the next paint makes them again.
  virtual void release_gpu_resources() {}

  // The dark theme's backdrop, for a pass that has no theme.
  static constexpr gpu::Color kDefaultBackdropColor{0.0262, 0.0262, 0.0319, 1.0};
};

// Until the window's UI exists: queues nothing, leaves the canvas where it
// is, wants no further frame and draws nothing.
class EmptyUiPass final : public UiPass {
 public:
  UiPassOutput run(const UiPassInputs& inputs) override {
    UiPassOutput out;
    out.canvas_rect = inputs.default_canvas_rect;
    return out;
  }
  std::vector<gpu::CommandBuffer> paint(gpu::CommandEncoder&, const gpu::TextureView&, std::uint32_t,
                                        std::uint32_t) override {
    return {};
  }
  bool previous_output_valid(std::uint32_t, std::uint32_t, float) const override { return false; }
};

}  // namespace tamsel::ui
