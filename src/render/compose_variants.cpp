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
// And of compose_stroke_common.glsl.
constexpr std::uint32_t kConstantFixedStroke = 3;
constexpr std::uint32_t kConstantFixedStrokeCode = 4;
constexpr std::uint32_t kConstantFixedStrokeFlags = 5;
// And of compose_stroke_canvas.frag.
constexpr std::uint32_t kConstantKeptTop = 6;
constexpr std::uint32_t kVariantStrokeFlags = kStrokeFormErasing | kStrokeFormSmudge | kStrokeFormLocked |
                                              kStrokeFormIntoMask;

// Forms of the key (bits 32 on): the stroke form, the canvas form, a kept
// top in the canvas form, and the generic canvas pipeline.
constexpr std::uint64_t kKeyStroke = std::uint64_t{1} << 32;
constexpr std::uint64_t kKeyCanvas = std::uint64_t{1} << 33;
constexpr std::uint64_t kKeyKeptTop = std::uint64_t{1} << 34;
constexpr std::uint64_t kKeyGeneric = std::uint64_t{1} << 35;

constexpr std::size_t kFormCompose = 0;
constexpr std::size_t kFormStroke = 1;
constexpr std::size_t kFormCanvas = 2;

// Whether the mode, the flags and the stroke's (when given) can be fixed.
bool variant_form_known(const StrokeForm* stroke, std::int32_t mode, std::uint32_t flags) {
  if (mode < 0 || mode >= kVariantModeCount || (flags & ~kVariantKnownFlags) != 0) return false;
  return stroke == nullptr ||
         (stroke->blend_code < kVariantModeCount && (stroke->flags & ~kVariantStrokeFlags) == 0);
}

std::vector<gpu::PipelineConstant> variant_constants(const StrokeForm* stroke, std::int32_t mode,
                                                     std::uint32_t flags) {
  std::vector<gpu::PipelineConstant> out = {{kConstantFixedForm, 1},
                                            {kConstantFixedMode, static_cast<std::uint32_t>(mode)},
                                            {kConstantFixedFlags, flags}};
  if (stroke != nullptr) {
    out.push_back({kConstantFixedStroke, 1});
    out.push_back({kConstantFixedStrokeCode, stroke->blend_code});
    out.push_back({kConstantFixedStrokeFlags, stroke->flags});
  }
  return out;
}

}  // namespace

ComposeVariants::ComposeVariants(gpu::Device device, gpu::BindGroupLayout compose_layout,
                                 gpu::BindGroupLayout stroke_layout)
    : device_(std::move(device)) {
  canvas_layout_ = device_.create_bind_group_layout(
      {"stroke compose canvas",
       {texture_entry(0), texture_entry(1), sampler_entry(2), uniform_entry(3, true, 64), texture_entry(4),
        texture_entry(5), texture_entry(6), texture_entry(7), texture_entry(8), texture_entry(9)}});
  layouts_[kFormCompose] = device_.create_pipeline_layout({"compose form", {compose_layout}, kComposeImmediateSize});
  layouts_[kFormStroke] =
      device_.create_pipeline_layout({"compose stroke form", {stroke_layout}, kComposeImmediateSize});
  layouts_[kFormCanvas] =
      device_.create_pipeline_layout({"compose stroke canvas form", {canvas_layout_}, kComposeImmediateSize});
  vertex_ = create_shader_module(device_, ShaderId::fullscreen_vert);
  fragments_[kFormCompose] = create_shader_module(device_, ShaderId::compose_frag);
  fragments_[kFormStroke] = create_shader_module(device_, ShaderId::compose_stroke_frag);
  fragments_[kFormCanvas] = create_shader_module(device_, ShaderId::compose_stroke_canvas_frag);
}

const gpu::RenderPipeline& ComposeVariants::built(std::uint64_t key, std::size_t form,
                                                  std::vector<gpu::PipelineConstant> constants) {
  auto it = pipelines_.find(key);
  if (it == pipelines_.end()) {
    static constexpr const char* kLabels[] = {"compose form", "compose stroke form", "compose stroke canvas form"};
    gpu::RenderPipelineDescriptor d;
    d.label = kLabels[form];
    d.layout = layouts_[form];
    d.vertex_module = vertex_;
    d.fragment_module = fragments_[form];
    d.fragment_constants = std::move(constants);
    // The canvas form writes the canvas texture as the placement does.
    const gpu::TextureFormat format =
        form == kFormCanvas ? gpu::TextureFormat::rgba8_unorm_srgb : gpu::TextureFormat::rgba16_float;
    d.targets = {{format, std::nullopt, gpu::ColorWrites::all}};
    it = pipelines_.emplace(key, device_.create_render_pipeline(d)).first;
  }
  return it->second;
}

const gpu::RenderPipeline& ComposeVariants::pipeline(const StrokeForm* stroke, std::int32_t mode,
                                                     std::uint32_t flags, const gpu::RenderPipeline& generic) {
  if (!device_.is_valid() || !variant_form_known(stroke, mode, flags)) return generic;
  // flags: bits 0-7; mode: 8-15; stroke code: 16-23; stroke flags: 24-31; forms: 32 on.
  std::uint64_t key = flags | (std::uint64_t(mode) << 8);
  if (stroke != nullptr) {
    key |= (std::uint64_t{stroke->blend_code} << 16) | (std::uint64_t{stroke->flags} << 24) | kKeyStroke;
  }
  const gpu::RenderPipeline& form =
      built(key, stroke != nullptr ? kFormStroke : kFormCompose, variant_constants(stroke, mode, flags));
  // A form that failed to build (reported through the device) falls back.
  return form.is_valid() ? form : generic;
}

const gpu::RenderPipeline& ComposeVariants::canvas_pipeline(const StrokeForm& stroke, std::int32_t mode,
                                                            std::uint32_t flags, bool kept_top) {
  static const gpu::RenderPipeline kNone;
  if (!device_.is_valid()) return kNone;
  const std::uint64_t top = kept_top ? kKeyKeptTop : 0;
  const gpu::PipelineConstant top_constant{kConstantKeptTop, kept_top ? 1u : 0u};
  const gpu::RenderPipeline& generic = built(kKeyCanvas | kKeyGeneric | top, kFormCanvas, {top_constant});
  if (!variant_form_known(&stroke, mode, flags)) return generic;
  const std::uint64_t key = flags | (std::uint64_t(mode) << 8) | (std::uint64_t{stroke.blend_code} << 16) |
                            (std::uint64_t{stroke.flags} << 24) | kKeyStroke | kKeyCanvas | top;
  std::vector<gpu::PipelineConstant> constants = variant_constants(&stroke, mode, flags);
  constants.push_back(top_constant);
  const gpu::RenderPipeline& form = built(key, kFormCanvas, std::move(constants));
  return form.is_valid() ? form : generic;
}

}  // namespace tamsel::render
