#include "render/compose_variants.h"

#include "render/startup_resources.h"

namespace tamsel::render {

namespace {

// Modes 0..30 and the flags the compose shaders read.
constexpr std::int32_t kVariantModeCount = 31;
constexpr std::uint32_t kVariantKnownFlags = kTileDrawClip | kTileDrawMask | kTileDrawTint | kTileDrawStroke |
                                             kTileDrawSelection | kTileDrawRawSource | kTileDrawFade;

// Constant ids of compose_common.glsl.
constexpr std::uint32_t kConstantFixedForm = 0;
constexpr std::uint32_t kConstantFixedMode = 1;
constexpr std::uint32_t kConstantFixedFlags = 2;
// And of compose_stroke.frag.
constexpr std::uint32_t kConstantFixedStroke = 3;
constexpr std::uint32_t kConstantFixedStrokeCode = 4;
constexpr std::uint32_t kConstantFixedStrokeFlags = 5;
constexpr std::uint32_t kVariantStrokeFlags = kStrokeFormErasing | kStrokeFormSmudge | kStrokeFormLocked |
                                              kStrokeFormIntoMask;

}  // namespace

ComposeVariants::ComposeVariants(gpu::Device device, gpu::BindGroupLayout compose_layout,
                                 gpu::BindGroupLayout stroke_layout)
    : device_(std::move(device)) {
  layouts_[0] = device_.create_pipeline_layout({"compose form", {compose_layout}, kComposeImmediateSize});
  layouts_[1] = device_.create_pipeline_layout({"compose stroke form", {stroke_layout}, kComposeImmediateSize});
  vertex_ = create_shader_module(device_, ShaderId::fullscreen_vert);
  fragments_[0] = create_shader_module(device_, ShaderId::compose_frag);
  fragments_[1] = create_shader_module(device_, ShaderId::compose_stroke_frag);
}

const gpu::RenderPipeline& ComposeVariants::pipeline(const StrokeForm* stroke, std::int32_t mode,
                                                     std::uint32_t flags, const gpu::RenderPipeline& generic) {
  if (!device_.is_valid() || mode < 0 || mode >= kVariantModeCount || (flags & ~kVariantKnownFlags) != 0) {
    return generic;
  }
  if (stroke != nullptr && (stroke->blend_code >= kVariantModeCount || (stroke->flags & ~kVariantStrokeFlags) != 0)) {
    return generic;
  }
  // flags: bits 0-7; mode: 8-15; stroke code: 16-23; stroke flags: 24-31; stroke form: 32.
  std::uint64_t key = flags | (std::uint64_t(mode) << 8);
  if (stroke != nullptr) {
    key |= (std::uint64_t{stroke->blend_code} << 16) | (std::uint64_t{stroke->flags} << 24) | (std::uint64_t{1} << 32);
  }
  auto it = pipelines_.find(key);
  if (it == pipelines_.end()) {
    const std::size_t form = stroke != nullptr ? 1 : 0;
    gpu::RenderPipelineDescriptor d;
    d.label = stroke != nullptr ? "compose stroke form" : "compose form";
    d.layout = layouts_[form];
    d.vertex_module = vertex_;
    d.fragment_module = fragments_[form];
    d.fragment_constants = {{kConstantFixedForm, 1},
                            {kConstantFixedMode, static_cast<std::uint32_t>(mode)},
                            {kConstantFixedFlags, flags}};
    if (stroke != nullptr) {
      d.fragment_constants.push_back({kConstantFixedStroke, 1});
      d.fragment_constants.push_back({kConstantFixedStrokeCode, stroke->blend_code});
      d.fragment_constants.push_back({kConstantFixedStrokeFlags, stroke->flags});
    }
    d.targets = {{gpu::TextureFormat::rgba16_float, std::nullopt, gpu::ColorWrites::all}};
    it = pipelines_.emplace(key, device_.create_render_pipeline(d)).first;
  }
  // A form that failed to build (reported through the device) falls back.
  return it->second.is_valid() ? it->second : generic;
}

}  // namespace tamsel::render
