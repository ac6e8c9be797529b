#pragma once
// Compose pipelines built for one form of draw: the blend mode and the draw
// flags fixed as shader constants, so the driver compiles only that form's
// path. On a CPU driver every branch of a shader runs for every pixel unless
// it folds away at compile time, and the blend switch alone then costs more
// than the rest of a compose draw; a form's own pipeline skips all of it.
// Forms are built on first use and kept; anything outside the known modes
// and flags gets the generic pipeline, which reads both per draw.
//
// The stroke form also comes as a draw straight into the canvas texture
// (compose_stroke_canvas.frag), over a layout of its own: the stroke
// layout's nine entries and, at 9, the kept composite of the top of the
// stack.
//
// UI thread.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gpu/device.h"
#include "render/bind_cache.h"
#include "render/shader_library.h"

namespace tamsel::render {

class ComposeVariants {
 public:
  ComposeVariants() = default;
  ComposeVariants(gpu::Device device, gpu::BindGroupLayout compose_layout, gpu::BindGroupLayout stroke_layout);

  // The pipeline of a layer-tile compose draw for the draw's mode and flags
  // (`stroke` null: the compose shader over the compose layout; else the
  // live-stroke form over the stroke layout for that stroke); `generic` when
  // the form cannot be fixed or its pipeline could not be built.
  const gpu::RenderPipeline& pipeline(const StrokeForm* stroke, std::int32_t mode, std::uint32_t flags,
                                      const gpu::RenderPipeline& generic);

  // The pipeline of a stroke draw straight into the canvas texture for the
  // draw's form, with or without a kept top composite laid over; the
  // generic canvas pipeline (mode and flags read per draw) when the form
  // cannot be fixed or its pipeline could not be built. Invalid when neither
  // could be built.
  const gpu::RenderPipeline& canvas_pipeline(const StrokeForm& stroke, std::int32_t mode, std::uint32_t flags,
                                             bool kept_top);
  const gpu::BindGroupLayout& canvas_layout() const { return canvas_layout_; }

  std::size_t size() const { return pipelines_.size(); }

 private:
  // The pipeline under `key`, built from these on first use.
  const gpu::RenderPipeline& built(std::uint64_t key, std::size_t form, std::vector<gpu::PipelineConstant> constants);

  gpu::Device device_;
  gpu::BindGroupLayout canvas_layout_;
  gpu::PipelineLayout layouts_[3];
  gpu::ShaderModule vertex_;
  gpu::ShaderModule fragments_[3];
  std::unordered_map<std::uint64_t, gpu::RenderPipeline> pipelines_;
};

}  // namespace tamsel::render
