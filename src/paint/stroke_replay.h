#pragma once
// Editable strokes of a stroke layer painted again from their recorded pen
// samples: the same smoother and dab generator as the brush worker, seeded
// from the first sample as the worker seeds a live stroke, so a replay gives
// the live stroke's pixels and two replays give the same pixels. Also the
// area a stroke can paint and the samples a shape outline becomes.
//
// Threads: any one thread at a time per buffer.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "document/layer_payloads.h"
#include "paint/brush_data.h"
#include "paint/brush_messages.h"
#include "paint/stamp_kernels.h"
#include "paint/stroke_smoother.h"

namespace tamsel::paint {

// The brush a stroke is painted with: its own (the default brush when it has
// none) without the start or end shaping whose flag is clear.
BrushData replay_brush_of(const document::VectorStroke& stroke);

// Stamps the stroke into the buffers (which keep what they hold). Answers
// the rectangle drawn; none for a stroke without points.
std::optional<DirtyRect> replay_layer_stroke(const document::VectorStroke& stroke, StrokeBuffers& buffers);

// The area (min x, min y, max x, max y) the stroke's dabs can reach: the
// points' extent widened by the brush's reach; all 0 without points.
std::array<float, 4> vector_stroke_bounds(std::span<const document::VPoint> points, const BrushData& brush,
                                          float view_scale);

// The samples of a shape outline as an editable stroke: one point every
// 4 px along each segment, an extra point at corners sharper than about 16
// degrees, the last point of an open outline, pressure 1 and the running
// length / 600 as time. Segments under 0.001 px are skipped.
std::vector<document::VPoint> shape_outline_stroke_points(std::span<const Vec2> outline, bool closed);

// The engine's samples of recorded points.
StrokeSample stroke_sample_of(const document::VPoint& p);

}  // namespace tamsel::paint
