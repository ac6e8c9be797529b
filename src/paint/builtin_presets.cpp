#include "paint/builtin_presets.h"

#include <array>

#include "paint/brush_textures.h"

namespace tamsel::paint {

namespace {

struct Dyn {
  bool on = false;
  float gamma = 1, minimum = 0, speed = 0, tilt = 0, random = 0;
};
Dyn off() { return {}; }
Dyn by(float gamma, float minimum = 0, float speed = 0, float tilt = 0, float random = 0) {
  return {true, gamma, minimum, speed, tilt, random};
}

void set_dyn(BrushDynamics& d, const Dyn& v) {
  d.by_pressure = v.on;
  d.curve = PressureCurve::make_gamma(v.gamma);
  d.minimum = v.minimum;
  d.speed = v.speed;
  d.tilt = v.tilt;
  d.random = v.random;
}

constexpr int kRound = -1;
constexpr uint8_t kStroke = 0, kFixed = 2;

class Builder {
 public:
  Builder()
      : textures_(builtin_brush_textures()),
        tips_{textures_.noisy_round_tip_1, textures_.noisy_round_tip_2, textures_.streaked_round_tip,
              textures_.flat_bar_tip, textures_.oval_tip} {
    list_.reserve(kBuiltinPresetCount);
  }

  BrushData& add(const char* name, const char* folder, int tip, uint8_t orientation, float size, float spacing,
                 float hardness, float opacity, float flow, float stabilizer, Dyn size_dyn, Dyn flow_dyn) {
    BrushData b = default_brush();
    b.name = name;
    b.folder = folder;
    if (tip != kRound) {
      b.tip = tips_[static_cast<std::size_t>(tip)];
      b.tip_orientation = orientation;
    }
    b.size = size;
    b.spacing = spacing;
    b.hardness = hardness;
    b.opacity = opacity;
    b.flow = flow;
    b.stabilizer = stabilizer;
    set_dyn(b.size_dynamics, size_dyn);
    set_dyn(b.flow_dynamics, flow_dyn);
    list_.push_back(std::move(b));
    return list_.back();
  }

  // Textures T1..T5.
  SharedTexture texture(int n) const {
    switch (n) {
      case 1: return make_preset_texture(*textures_.paper_grain_medium, 2.2f, 0.7f, 1, 0.25f);
      case 2: return make_preset_texture(*textures_.paper_grain_fine, 1.6f, 0.6f, 0, 0.2f);
      case 3: return make_preset_texture(*textures_.paper_grain_medium, 1.0f, 0.7f, 1, 0.3f);
      case 4: return make_preset_texture(*textures_.paper_grain_fine, 1.2f, 0.5f, 0, 0.0f);
      default: return make_preset_texture(*textures_.paper_grain_coarse, 1.5f, 0.85f, 1, 0.2f);
    }
  }

  std::vector<BrushData> take() { return std::move(list_); }

 private:
  const BuiltinBrushTextures& textures_;
  std::array<SharedTip, 5> tips_;  // by the preset table's tip number
  std::vector<BrushData> list_;
};

void taper(BrushData& b, float start, float end) {
  b.taper_start = start;
  b.taper_end = end;
}
void mix(BrushData& b, float amount, float density) {
  b.mix_amount = amount;
  b.mix_density = density;
}

}  // namespace

std::shared_ptr<const BrushTexture> make_preset_texture(const std::vector<uint8_t>& pixels, float scale,
                                                        float strength, uint8_t mode, float contrast) {
  if (pixels.size() != 256u * 256u) return nullptr;
  auto tex = std::make_shared<BrushTexture>();
  tex->pixels = pixels;
  tex->width = tex->height = 256;
  tex->scale = scale;
  tex->strength = strength;
  tex->mode = static_cast<TextureMode>(mode);
  if (contrast != 0) return texture_with_adjustments(*tex, 0, contrast, false);
  return tex;
}

std::vector<BrushData> builtin_brush_presets() {
  Builder p;
  const char* kPencils = "Pencils";
  const char* kInking = "Inking";
  const char* kPainting = "Painting";
  const char* kAirbrush = "Airbrush";
  const char* kTexture = "Texture";
  const char* kBlend = "Blend";

  // Pencils
  {
    auto& b = p.add("Pencil (HB)", kPencils, 0, kFixed, 8, 0.05f, 0.9f, 1, 1, 0.3f, by(1, 0.1f), by(1));
    b.angle_jitter = 0.55f;
    b.paper_grain = 0.4f;
  }
  {
    auto& b = p.add("Pencil (2B)", kPencils, 0, kFixed, 12, 0.06f, 0.85f, 1, 1, 0.3f, by(1, 0.1f), by(1));
    b.angle_jitter = 0.65f;
    b.paper_grain = 0.55f;
  }
  {
    auto& b = p.add("Pencil (Hard 2H)", kPencils, 0, kFixed, 5, 0.05f, 0.95f, 0.6f, 0.8f, 0.3f, by(1, 0.1f), by(1));
    b.angle_jitter = 0.5f;
    b.paper_grain = 0.35f;
  }
  p.add("Mechanical Pencil", kPencils, kRound, 0, 3, 0.04f, 0.95f, 1, 1, 0.35f, off(), by(1)).paper_grain = 0.2f;
  {
    auto& b = p.add("Charcoal", kPencils, 1, kFixed, 26, 0.08f, 0.7f, 1, 1, 0.3f, by(1, 0.1f), by(1));
    b.angle_jitter = 1;
    b.paper_grain = 0.4f;
    b.paper_texture = p.texture(1);
  }
  {
    auto& b = p.add("Sketch (light)", kPencils, 0, kFixed, 10, 0.06f, 0.85f, 0.4f, 0.7f, 0.3f, by(1, 0.1f), by(1));
    b.angle_jitter = 0.55f;
    b.paper_grain = 0.5f;
  }
  p.add("Soft Pencil (6B)", kPencils, kRound, 0, 9, 0.05f, 0.8f, 1, 0.65f, 0.35f, by(1, 0.7f, 0, 0.6f),
        by(1.5f, 0.06f))
      .paper_texture = p.texture(2);

  // Inking
  {
    auto& b = p.add("G-Pen", kInking, kRound, 0, 9, 0.04f, 0.95f, 1, 1, 0.35f, by(1.8f), off());
    taper(b, 3, 12);
    b.post_correct = 0.15f;
  }
  {
    auto& b = p.add("Mapping Pen", kInking, kRound, 0, 3, 0.04f, 0.98f, 1, 1, 0.3f, by(1.3f, 0.55f), off());
    taper(b, 0, 4);
    b.antialias = 0;
    b.post_correct = 0.15f;
  }
  {
    auto& b = p.add("Fineliner", kInking, kRound, 0, 4, 0.04f, 0.95f, 1, 1, 0.35f, by(1, 0.9f), off());
    b.antialias = 0;
    b.post_correct = 0.15f;
  }
  {
    auto& b = p.add("Ink Brush", kInking, kRound, 0, 14, 0.05f, 0.9f, 1, 1, 0.4f, by(1.4f, 0.04f, 0.25f), off());
    taper(b, 5, 18);
    b.post_correct = 0.2f;
  }
  {
    auto& b = p.add("Dip Pen", kInking, 4, kStroke, 24, 0.05f, 0.9f, 1, 1, 0.4f, by(1.6f), off());
    taper(b, 4, 10);
    b.post_correct = 0.15f;
  }
  {
    auto& b = p.add("Tapered Pen", kInking, kRound, 0, 7, 0.04f, 0.95f, 1, 1, 0.4f, by(1.6f, 0, 0.3f), off());
    taper(b, 8, 30);
    b.post_correct = 0.15f;
  }
  p.add("Marker", kInking, kRound, 0, 16, 0.04f, 0.8f, 0.55f, 1, 0.4f, off(), off()).post_correct = 0.2f;
  {
    auto& b = p.add("Real G-Pen", kInking, kRound, 0, 8, 0.035f, 0.9f, 1, 1, 0.4f, by(1.4f, 0.05f), off());
    taper(b, 3, 14);
    b.post_correct = 0.15f;
    b.darken_overlap = true;
  }
  {
    auto& b = p.add("Turnip Pen", kInking, kRound, 0, 10, 0.035f, 0.85f, 1, 1, 0.4f, by(1, 0.12f), off());
    taper(b, 4, 10);
    b.post_correct = 0.15f;
    b.darken_overlap = true;
  }
  {
    auto& b = p.add("Felt Pen", kInking, kRound, 0, 10, 0.04f, 0.7f, 1, 1, 0.4f, by(1, 0.55f), off());
    taper(b, 2, 4);
    b.antialias = 1;
    b.post_correct = 0.2f;
    b.darken_overlap = true;
  }
  {
    auto& b =
        p.add("Sumi Ink Brush", kInking, kRound, 0, 18, 0.05f, 0.85f, 1, 1, 0.4f, by(1.5f, 0.04f, 0.3f), off());
    taper(b, 5, 20);
    b.antialias = 1;
    b.post_correct = 0.2f;
  }
  {
    auto& b = p.add("Dry Ink", kInking, kRound, 0, 22, 0.05f, 0.8f, 1, 1, 0.35f, by(1.5f, 0.06f, 0.35f),
                    by(1.6f, 0.1f));
    b.paper_texture = p.texture(3);
    taper(b, 4, 16);
    b.antialias = 1;
    b.roundness = 0.85f;
  }
  {
    auto& b = p.add("Light Ink", kInking, kRound, 0, 16, 0.05f, 0.75f, 0.55f, 1, 0.4f, by(1.3f, 0.2f), by(1));
    b.paper_grain = 0.15f;
    taper(b, 4, 14);
    b.antialias = 1;
    b.post_correct = 0.15f;
  }

  // Painting
  p.add("Round (soft)", kPainting, kRound, 0, 24, 0.05f, 0.35f, 1, 1, 0.35f, by(1, 0.1f), by(1));
  p.add("Round (hard)", kPainting, kRound, 0, 22, 0.05f, 0.95f, 1, 1, 0.35f, by(1, 0.1f), by(1));
  p.add("Bristle", kPainting, 2, kStroke, 28, 0.05f, 0.7f, 1, 0.9f, 0.35f, by(1, 0.1f), by(1)).paper_grain = 0.3f;
  p.add("Flat / Chisel", kPainting, 3, kFixed, 30, 0.04f, 0.85f, 1, 1, 0.35f, by(1, 0.1f), by(1));
  {
    auto& b = p.add("Oil / Impasto", kPainting, 2, kStroke, 30, 0.05f, 0.6f, 1, 0.75f, 0.35f, off(), by(1));
    b.angle_jitter = 0.15f;
    b.paper_grain = 0.35f;
    b.smudge = true;
    mix(b, 0.6f, 0.5f);
    b.mix_stretch = 0.45f;
  }
  p.add("Watercolor", kPainting, kRound, 0, 40, 0.04f, 0.25f, 0.4f, 0.5f, 0.35f, off(), by(1)).paper_texture =
      p.texture(4);
  {
    auto& b = p.add("Oil (Perceptual)", kPainting, 2, kStroke, 34, 0.04f, 0.55f, 1, 0.7f, 0.4f, off(), by(1));
    b.angle_jitter = 0.12f;
    b.paper_grain = 0.3f;
    b.smudge = true;
    mix(b, 0.7f, 0.6f);
    b.mix_stretch = 0.55f;
    b.perceptual_mixing = true;
    b.mix_brightness = 0.12f;
  }
  {
    auto& b = p.add("Gouache", kPainting, kRound, 0, 28, 0.05f, 0.85f, 1, 0.85f, 0.4f, off(), by(1));
    b.paper_grain = 0.4f;
    b.smudge = true;
    mix(b, 0.85f, 0.7f);
    b.mix_stretch = 0.2f;
  }
  {
    auto& b = p.add("Acrylic Flat", kPainting, 3, kFixed, 32, 0.04f, 0.85f, 1, 0.8f, 0.4f, off(), by(1));
    b.paper_grain = 0.35f;
    b.smudge = true;
    mix(b, 0.7f, 0.55f);
    b.mix_stretch = 0.35f;
  }
  {
    auto& b = p.add("Watercolor Wash", kPainting, kRound, 0, 64, 0.05f, 0.2f, 1, 0.45f, 0.5f, off(), by(1));
    b.paper_grain = 0.2f;
    b.smudge = true;
    mix(b, 0.55f, 0.35f);
    b.mix_stretch = 0.5f;
    b.perceptual_mixing = true;
  }

  // Airbrush
  p.add("Airbrush (soft)", kAirbrush, kRound, 0, 60, 0.03f, 0, 1, 0.08f, 0.35f, off(), by(1));
  p.add("Airbrush (hard)", kAirbrush, kRound, 0, 36, 0.04f, 0.3f, 1, 0.2f, 0.35f, off(), by(1));
  {
    auto& b = p.add("Spray", kAirbrush, kRound, 0, 24, 0.2f, 0.5f, 0.9f, 0.5f, 0.35f, by(1, 0.1f), by(1));
    b.angle_jitter = 1;
    b.scatter = 0.6f;
    b.scatter_count = 4;
  }
  {
    auto& b = p.add("Splatter", kAirbrush, kRound, 0, 40, 0.4f, 0.6f, 1, 0.8f, 0.35f, by(1, 0.1f), by(1));
    b.angle_jitter = 1;
    b.scatter = 0.85f;
    b.scatter_count = 3;
  }
  {
    auto& b = p.add("Spray Can", kAirbrush, kRound, 0, 70, 0.12f, 0.35f, 0.85f, 0.25f, 0.35f, off(), by(1));
    b.angle_jitter = 1;
    b.scatter = 0.45f;
    b.scatter_count = 3;
  }
  {
    auto& b = p.add("Droplet", kAirbrush, kRound, 0, 100, 0.4f, 0.6f, 1, 1, 0.35f, by(1, 0.5f, 0, 0, 0.4f), by(1));
    b.scatter = 0.8f;
    b.scatter_count = 3;
    b.particle_size = 0.3f;
  }
  {
    auto& b = p.add("Toner Spray", kAirbrush, kRound, 0, 80, 0.08f, 0.85f, 1, 1, 0.35f, by(1, 0.1f), by(1));
    b.antialias = 0;
    b.scatter = 0.7f;
    b.scatter_count = 14;
    b.particle_size = 0.08f;
    b.scatter_deviation = 0.1f;
    b.darken_overlap = true;
  }

  // Texture
  {
    auto& b = p.add("Chalk", kTexture, 1, kFixed, 22, 0.08f, 0.7f, 0.95f, 1, 0.35f, by(1, 0.1f), by(1));
    b.angle_jitter = 1;
    b.paper_grain = 0.85f;
  }
  {
    auto& b = p.add("Pastel (soft)", kTexture, 1, kFixed, 24, 0.07f, 0.6f, 0.85f, 0.9f, 0.35f, by(1, 0.1f), by(1));
    b.angle_jitter = 0.6f;
    b.paper_grain = 0.7f;
  }
  {
    auto& b = p.add("Crayon", kTexture, 0, kFixed, 18, 0.07f, 0.8f, 0.9f, 1, 0.35f, by(1, 0.1f), by(1));
    b.angle_jitter = 0.6f;
    b.paper_grain = 0.65f;
  }
  {
    auto& b = p.add("Stipple", kTexture, kRound, 0, 16, 0.25f, 0.7f, 1, 0.9f, 0.35f, by(1, 0.1f), by(1));
    b.angle_jitter = 1;
    b.scatter = 0.5f;
    b.scatter_count = 3;
  }
  {
    auto& b = p.add("Grunge", kTexture, kRound, 0, 220, 0.08f, 0.6f, 0.9f, 0.8f, 0.35f, by(1, 0.1f), by(1));
    b.paper_grain = 0.4f;
    b.paper_texture = p.texture(5);
  }

  // Blend
  p.add("Smudge", kBlend, kRound, 0, 30, 0.05f, 0.5f, 1, 0.6f, 0.4f, off(), by(1)).smudge = true;
  p.add("Soft Blend", kBlend, kRound, 0, 40, 0.05f, 0.2f, 1, 0.4f, 0.5f, off(), by(1)).smudge = true;
  {
    auto& b = p.add("Strong Smear", kBlend, kRound, 0, 28, 0.05f, 0.7f, 1, 0.9f, 0.3f, off(), by(1));
    b.smudge = true;
    b.mix_stretch = 0.6f;
  }
  {
    auto& b = p.add("Wet Mix", kBlend, kRound, 0, 34, 0.05f, 0.5f, 1, 0.7f, 0.35f, off(), by(1));
    b.smudge = true;
    b.mix_stretch = 0.4f;
  }
  p.add("Wet Blend", kBlend, kRound, 0, 44, 0.05f, 0.3f, 1, 0.35f, 0.55f, off(), by(1)).smudge = true;
  p.add("Bristle Smudge", kBlend, 2, kStroke, 34, 0.05f, 0.5f, 1, 0.7f, 0.4f, off(), by(1)).smudge = true;
  {
    auto& b = p.add("Grainy Smudge", kBlend, 0, kFixed, 30, 0.05f, 0.5f, 1, 0.6f, 0.4f, off(), by(1));
    b.angle_jitter = 0.6f;
    b.smudge = true;
  }
  {
    auto& b = p.add("Chalk Smudge", kBlend, 1, kFixed, 36, 0.06f, 0.5f, 1, 0.6f, 0.45f, off(), by(1));
    b.angle_jitter = 1;
    b.smudge = true;
  }
  {
    auto& b = p.add("Perceptual Wet Mix", kBlend, kRound, 0, 34, 0.05f, 0.5f, 1, 0.7f, 0.35f, off(), by(1));
    b.smudge = true;
    b.mix_stretch = 0.4f;
    b.perceptual_mixing = true;
    b.mix_brightness = 0.2f;
  }
  {
    auto& b = p.add("Palette Knife", kBlend, kRound, 0, 40, 0.04f, 0.75f, 1, 0.85f, 0.45f, off(), by(1));
    b.smudge = true;
    b.mix_stretch = 0.7f;
  }
  return p.take();
}

}  // namespace tamsel::paint
