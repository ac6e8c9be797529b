#pragma once
// The Liquefy brush's stroke maths: its settings rules, the sizes a stroke
// derives from the brush (radius, sample spacing, dab texture side), the
// temporary memory a stroke needs, and the walk that turns pointer motion
// into evenly spaced samples, with the repeated samples of a held pointer.
// Pure values; no GPU or application state.
//
// Any thread (one sampler per stroke).

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tamsel::paint {

enum class LiquefyMode : std::uint8_t { push = 0, pinch = 1, expand = 2, twirl = 3 };

// The tool's settings clamped as the commands store them.
float clamp_liquefy_size(float size);          // 12 .. 1024
float clamp_liquefy_strength(float strength);  // 0 .. 1

// One point of the stroke to draw a dab at.
struct LiquefySample {
  float x = 0;  // canvas pixels
  float y = 0;
  float delta_x = 0;  // position minus the previous sample's position
  float delta_y = 0;
  float pressure = 0;  // 0 .. 1
  float weight = 0;    // the share of a full spacing step this sample stands for
  bool alt = false;    // Alt was held: the Reverse setting is flipped
  friend bool operator==(const LiquefySample&, const LiquefySample&) = default;
};

// What a brush of `size` (diameter in canvas pixels) gives a stroke.
struct LiquefyBrushGeometry {
  float radius = 1;      // max(size / 2, 1)
  float spacing = 1;     // max(radius / 10, 1)
  float first_step = 1;  // min(spacing, 8)
  std::uint32_t dab_side = 1;  // the snapshot texture's side
};
LiquefyBrushGeometry liquefy_brush_geometry(float size);

// Bytes a stroke of `targets` layers on a width x height canvas may use at
// once (canvas copies, tile copies and their packing, the dab texture),
// saturating at the largest value.
std::uint64_t liquefy_memory_estimate(std::uint32_t width, std::uint32_t height, std::uint64_t targets,
                                      std::uint32_t dab_side);
inline constexpr std::uint64_t kLiquefyMemoryBudget = 512ull * 1024 * 1024;

// The repeat timing of a held pointer (Pinch, Expand, Twirl).
inline constexpr std::chrono::milliseconds kLiquefyRepeatDelay{450};
inline constexpr std::chrono::nanoseconds kLiquefyRepeatPeriod{16'666'667};
// The window distance the pointer must move to re-arm the repeat delay.
inline constexpr float kLiquefyRepeatRearm = 4.0f;

// Turns the pointer positions of one stroke into samples spaced `spacing`
// apart along the path; the first sample comes after `first_step`, with a
// weight for the share of the spacing it stands for.
class LiquefySampler {
 public:
  explicit LiquefySampler(const LiquefyBrushGeometry& geometry);

  // The press at canvas point (x, y): nothing is drawn yet. A non-finite
  // point or pressure leaves nothing pending.
  void press(float x, float y, float pressure, bool alt);
  // A move to (x, y): the samples it completes are appended to `out`.
  void move(float x, float y, float pressure, bool alt, std::vector<LiquefySample>& out);
  // The last partial step as a sample, then nothing pending (release).
  void flush(std::vector<LiquefySample>& out);
  // `count` samples at the pending point without motion (a held pointer).
  void hold(std::size_t count, bool alt, std::vector<LiquefySample>& out);

  bool has_pending() const { return pending_.has_value(); }
  bool alt_held() const { return alt_held_; }
  float remaining() const { return remaining_; }
  float budget() const { return budget_; }

 private:
  struct Pending {
    float x, y, pressure;
  };
  float spacing_;
  float first_step_;
  float budget_;
  float remaining_;
  std::optional<Pending> pending_;
  std::optional<std::array<float, 2>> previous_;
  bool alt_held_ = false;
};

// How many held samples a repeat tick adds when `elapsed` passed since its
// due time: min(floor(elapsed / period), 3) + 1; and how far the due time
// moves: (floor(elapsed / period) + 1) periods.
struct LiquefyRepeatTick {
  std::size_t samples = 0;
  std::chrono::nanoseconds advance{0};
};
LiquefyRepeatTick liquefy_repeat_tick(std::chrono::nanoseconds elapsed);

}  // namespace tamsel::paint
