#pragma once
// Compose pipelines built for one form of draw: the blend mode and the draw
// flags fixed as shader constants, so the driver compiles only that form's
// path. On a CPU driver every branch of a shader runs for every pixel unless
// it folds away at compile time, and the blend switch alone then costs more
// than the rest of a compose draw; a form's own pipeline skips all of it.
// Forms are built on first use and kept; anything outside the known modes
// and flags gets the generic pipeline, which reads both per draw.
//
// UI thread.

#include <cstdint>
#include <unordered_map>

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

  std::size_t size() const { return pipelines_.size(); }

 private:
  gpu::Device device_;
  gpu::PipelineLayout layouts_[2];
  gpu::ShaderModule vertex_;
  gpu::ShaderModule fragments_[2];
  std::unordered_map<std::uint64_t, gpu::RenderPipeline> pipelines_;
};

}  // namespace tamsel::render
