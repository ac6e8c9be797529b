#pragma once
// The Smudge tool's paint model: every dab picks up the colour visible under
// it (the layer as it was before the stroke, with what the stroke laid down
// over it), carries it along, mixes it with what it meets and lays it down
// again, and may pull transparency into opaque areas. This holds the stroke's
// session (per symmetric copy: the carried colour and opacity), the batches
// of dabs the pointer handler queues, the ground sampler, the rates, the
// L*a*b* paint mix and the row kernels that deposit into the stroke buffers.
// Reading the layer's pixels (the captured tiles) is the caller's.
//
// Threads: the UI thread owns a session; a dab's rows may run on the pool
// (disjoint rows of the stroke buffers; everything else is read only).

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "paint/brush_data.h"
#include "paint/stroke_scratch.h"
#include "paint/stroke_smoother.h"
#include "paint/symmetry.h"

namespace tamsel::paint {

using Rgb = std::array<float, 3>;  // 0..255 per channel

// Where a Smudge stroke picks colour up from.
enum class SmudgeTarget : std::uint8_t { idle = 0, layer_pixels = 1, layer_mask = 2, all_layers = 3 };

// Deposit and fade rates applying to `count` consecutive jobs.
struct DabRun {
  std::uint64_t count = 0;
  float deposit = 0;
  float fade = 0;
  friend bool operator==(const DabRun&, const DabRun&) = default;
};

struct SmudgeDabJob {
  Dab dab;
  std::uint64_t copy = 0;
};

struct SmudgeBatch {
  std::vector<SmudgeDabJob> jobs;
  std::vector<DabRun> runs;
  SharedTip tip;
  float pickup = 0;
  float paint_amount = 0;
  Rgb foreground{};
  float brightness = 0;
  bool perceptual = false;
};

struct SmudgeCopy {
  Rgb color{255, 255, 255};
  float alpha = 0;
  bool loaded = false;
};

struct SmudgeStartPoint {
  std::uint64_t copy = 0;
  float x = 0, y = 0;
};

// One stroke's session; idle between strokes.
struct SmudgeSession {
  SmudgeTarget target = SmudgeTarget::idle;
  std::uint64_t layer_id = 0;
  // The pixels under the stroke before it, straight colour, captured on first need.
  TiledImage captured;
  std::vector<SmudgeBatch> batches;
  std::vector<SmudgeCopy> copies;
  std::optional<std::vector<SmudgeStartPoint>> start_points;
  float radius = 0;
  float paint_amount = 0;
  Rgb foreground{};
  // As stored on the brush: 0 or less stands for 0.15.
  float sample_share = 0;
  // All-layers target only: the composited canvas as it was at the stroke's
  // first step (premultiplied RGBA8 rows of width x 4 bytes); absent until
  // made, and while it cannot be made.
  std::optional<std::vector<std::uint8_t>> composite;
};

struct GroundSample {
  Rgb mix_color{};
  float mix_opacity = 0;
  Rgb ground_color{};
  float ground_opacity = 0;
};

// How many symmetric copies a stroke paints (1 with symmetry off).
std::uint64_t smudge_copy_count(const SymmetrySettings& symmetry);

// The 128x128 round tip of the given hardness.
SharedTip make_round_dab_tip(float hardness);

// The single run covering all jobs of a batch.
std::vector<DabRun> smudge_dab_factors(std::uint64_t job_count, float v, float a, float b, float D);

// The brush's mixing values as the Smudge tool reads them.
float smudge_strength(const BrushData& brush);
float smudge_sample_share(const BrushData& brush);

// Turns the dabs the smoother just emitted (and its spacing records, when
// the brush keeps them) into one batch of the session: nothing without a tip,
// copies or dabs.
void queue_smudge_dabs(SmudgeSession& session, const BrushData& brush, const SymmetrySettings& symmetry,
                       float pressure, const std::vector<Dab>& emitted,
                       const std::vector<EllipseSpacingRecord>& spacing);

// The sampling extent of a disc: clamp(max(r, 0) x f, 1.5, 512), f from the share.
float smudge_sample_radius(float radius, float share);

// The tiles that the start points and queued jobs reach (with their sampling
// discs) and that are not captured yet, ascending.
std::vector<std::uint64_t> smudge_tiles_to_capture(const SmudgeSession& session);

// The colour visible under a disc (64 fixed points), from the captured
// tiles and the stroke buffers.
GroundSample sample_smudge_ground(const SmudgeSession& session, const StrokeScratch& scratch, float x, float y,
                                  float radius, const Rgb& fallback);

// The paint colour of the L*a*b* mix of C towards F by q, L* raised by 25 x brightness.
Rgb perceptual_paint_mix(const Rgb& c, const Rgb& f, float q, float brightness);

// A dab's deposit: its tip sampled in the dab's frame times `paint_strength`
// lays `paint`; with the opacity plane, `clear_strength` also clears ground.
struct SmudgeDeposit {
  Dab dab;
  const TipImage* tip = nullptr;
  Rgb paint{};
  float paint_strength = 0;
  float clear_strength = 0;
};
// Deposits one dab into the stroke buffers (with the opacity plane while it
// is in use); the box it changed, or none.
std::optional<DirtyRect> deposit_smudge_dab(const SmudgeDeposit& d, StrokeScratch& scratch);

// Steps 5 and 6 of the per-frame step: loads the copies from the start
// points, then applies every queued batch to the stroke buffers. Returns the
// union of what changed (the stroke, opacity-dirty and pending upload
// rectangles are grown already).
std::optional<DirtyRect> apply_smudge_batches(SmudgeSession& session, StrokeScratch& scratch);

}  // namespace tamsel::paint
