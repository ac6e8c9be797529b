#include "document/adjustment_compile.h"

#include <algorithm>
#include <cmath>

#include "document/adjustment_color.h"
#include "document/pixel_kernels.h"

namespace tamsel::document {
namespace {

ChannelTables same_table(const ToneTable& t) {
  ChannelTables out;
  out.tables = {t, t, t};
  return out;
}

ToneTable levels_table(const LevelsParams& p) {
  ToneTable t{};
  const float g = std::clamp(p.gamma, 0.01f, 9.99f);
  const float black = 255.0f * p.input_black;
  const float range = std::max(255.0f * p.input_white - black, 0.001f);
  for (int i = 0; i < 256; ++i) {
    float x = std::clamp((static_cast<float>(i) - black) / range, 0.0f, 1.0f);
    x = std::pow(x, 1.0f / g);
    t[i] = std::clamp(p.output_black + x * (p.output_white - p.output_black), 0.0f, 1.0f);
  }
  return t;
}

ToneTable brightness_contrast_table(const BrightnessContrastParams& p) {
  ToneTable t{};
  const float b = std::clamp(p.brightness, -1.0f, 1.0f);
  const float c = std::clamp(p.contrast, -1.0f, 1.0f);
  const float k = c >= 0 ? 1.0f / (1.0f - 0.99f * c) : 1.0f + c;
  for (int i = 0; i < 256; ++i)
    t[i] = std::clamp(((static_cast<float>(i) - 127.5f) * k + 127.5f + 127.5f * b) / 255.0f, 0.0f, 1.0f);
  return t;
}

ToneTable posterize_table(std::uint32_t levels) {
  ToneTable t{};
  const std::uint32_t n = std::clamp<std::uint32_t>(levels, 2, 256);
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t q = std::min(i * n / 256, n - 1);
    t[i] = static_cast<float>(255 * q / (n - 1)) / 255.0f;
  }
  return t;
}

ToneTable exposure_table(const ExposureParams& p) {
  ToneTable t{};
  const float g = std::clamp(p.gamma, 0.01f, 9.99f);
  const float m = std::exp2(p.exposure);
  for (int i = 0; i < 256; ++i) {
    float u = srgb_decode(static_cast<float>(i) / 255.0f);
    u = std::max(u * m + p.offset, 0.0f);
    u = std::pow(u, 1.0f / g);
    t[i] = std::clamp(srgb_encode(u), 0.0f, 1.0f);
  }
  return t;
}

// Hermite shoulder from 0.5 at t = 0 (slope m0) to 1 at t = 1 (slope m1) over width h.
double shoulder(double t, double h, double m1, double m0) {
  const double t2 = t * t, t3 = t2 * t;
  return 0.5 * (2 * t3 - 3 * t2 + 1) + h * m0 * (t3 - 2 * t2 + t) + (3 * t2 - 2 * t3) +
         h * m1 * (t3 - t2);
}

double base_brightness_curve(int n, double x) {
  const double c = std::pow(1.006321233202252, n);
  const double knee = 0.5 / c;
  if (x <= knee) return x * c;
  const double t = (x - knee) / (1 - knee);
  const double m1 = std::max(1.0 / (12 * (c - 1) + 1), 0.1);
  return std::min(shoulder(t, 1 - knee, m1, c), 1.0);
}

// --- lattices -------------------------------------------------------------

struct Rgb3 {
  std::uint8_t r, g, b;
};

template <class Fn>
ColorLattice build_lattice(Fn&& fn) {
  ColorLattice out;
  out.data.assign(static_cast<std::size_t>(kLatticeEntries) * 3, 0);
  for (std::uint32_t gi = 0; gi < kLatticeEdge; ++gi)
    for (std::uint32_t bi = 0; bi < kLatticeEdge; ++bi)
      for (std::uint32_t ri = 0; ri < kLatticeEdge; ++ri) {
        const Rgb3 c = fn(lattice_level(ri), lattice_level(gi), lattice_level(bi));
        std::uint8_t* e = out.data.data() + lattice_index(ri, gi, bi) * 3;
        e[0] = c.r;
        e[1] = c.g;
        e[2] = c.b;
      }
  return out;
}

ColorLattice identity_lattice() {
  return build_lattice([](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Rgb3{r, g, b}; });
}

Rgb3 hue_saturation_color(const HueSaturationParams& p, std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  const float r = R / 255.0f, g = G / 255.0f, b = B / 255.0f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const float l = (mx + mn) / 2, d = mx - mn;
  float h = 0, s = 0;
  if (!(d < 0.000001f)) {
    s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r) {
      h = std::fmod((g - b) / d, 6.0f);
      if (h < 0) h += 6;
    } else if (mx == g) {
      h = (b - r) / d + 2;
    } else {
      h = (r - g) / d + 4;
    }
    h /= 6;
  }
  // The shift is reduced to one turn first, so hues that differ by whole turns
  // (360 and 0, -90 and 270) give the same bytes.
  float shift = std::fmod(p.hue / 360.0f, 1.0f);
  if (shift < 0) shift += 1;
  float h2 = std::fmod(h + shift, 1.0f);
  if (h2 < 0) h2 += 1;
  const float s2 = std::clamp(s * (1 + p.saturation), 0.0f, 1.0f);
  const float l2 = std::clamp(p.lightness < 0 ? l * (1 + p.lightness) : l + (1 - l) * p.lightness, 0.0f, 1.0f);
  if (s2 <= 0.000001f) {
    const std::uint8_t v = unit_to_byte(l2);
    return {v, v, v};
  }
  const float q = l2 < 0.5f ? l2 * (1 + s2) : l2 + s2 - l2 * s2;
  const float pp = 2 * l2 - q;
  auto F = [&](float t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0f / 6) return pp + 6 * (q - pp) * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3) return pp + 6 * (q - pp) * (2.0f / 3 - t);
    return pp;
  };
  return {unit_to_byte(F(h2 + 1.0f / 3)), unit_to_byte(F(h2)), unit_to_byte(F(h2 - 1.0f / 3))};
}

// Moves a colour with out-of-range channels back into 0..255 keeping its
// luminosity (0.3, 0.59, 0.11).
void clip_keep_luminosity(double c[3]) {
  const double L = 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
  const double n = std::min({c[0], c[1], c[2]});
  const double x = std::max({c[0], c[1], c[2]});
  if (n < 0 && L - n != 0)
    for (int i = 0; i < 3; ++i) c[i] = L + (c[i] - L) * L / (L - n);
  if (x > 255 && x - L != 0)
    for (int i = 0; i < 3; ++i) c[i] = L + (c[i] - L) * (255 - L) / (x - L);
}

Rgb3 black_white_color(const BlackWhiteParams& p, std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  auto w = [](std::int32_t v) { return static_cast<double>(std::clamp(v, -200, 300)); };
  const double reds = w(p.reds), yellows = w(p.yellows), greens = w(p.greens), cyans = w(p.cyans),
               blues = w(p.blues), magentas = w(p.magentas);
  const double r = R, g = G, b = B;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  double wa = 0, wb = 0, f = 0;
  if (b <= g && mx == r) {
    wa = reds, wb = yellows, f = d > 0 ? (g - b) / d : 0;
  } else if (mx != g) {
    if (b != mx) {
      wa = magentas, wb = reds, f = d > 0 ? (mx - b) / d : 0;
    } else if (r <= g) {
      wa = cyans, wb = blues, f = d > 0 ? (mx - g) / d : 0;
    } else {
      wa = blues, wb = magentas, f = d > 0 ? (r - g) / d : 0;
    }
  } else if (b <= r) {
    wa = yellows, wb = greens, f = d > 0 ? (mx - r) / d : 0;
  } else {
    wa = greens, wb = cyans, f = d > 0 ? (b - r) / d : 0;
  }
  const double grey = std::clamp(mn + d * (wa + f * (wb - wa)) / 100.0, 0.0, 255.0);
  if (!p.use_tint) {
    const auto v = static_cast<std::uint8_t>(std::min(grey + 0.5, 255.0));
    return {v, v, v};
  }
  double c[3];
  for (int i = 0; i < 3; ++i) {
    const double t = p.tint[i];
    c[i] = std::isfinite(t) ? std::clamp(t, 0.0, 255.0) : 0.0;
  }
  const double shift = grey - (0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]);
  for (double& v : c) v += shift;
  clip_keep_luminosity(c);
  auto out = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); };
  return {out(c[0]), out(c[1]), out(c[2])};
}

Rgb3 vibrance_color(const VibranceParams& p, std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  const double V = std::clamp(p.vibrance, -100, 100) / 100.0;
  const double S = std::clamp(p.saturation, -100, 100) / 100.0;
  Rgb3 out{R, G, B};
  const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  if (V != 0 && mx > 0 && d > 0) {
    const double s = d / mx;
    double h;
    if (mx == r) {
      h = std::fmod((g - b) / d, 6.0);
      if (h < 0) h += 6;
    } else if (mx == g) {
      h = (b - r) / d + 2;
    } else {
      h = (r - g) / d + 4;
    }
    double A = std::fmod(60 * h - 155 + 180, 360.0);
    if (A < 0) A += 360;
    const double w = std::max(0.0, 1 - std::abs(A - 180) / 45);
    const double k = V * (2 * w * (1 - s) * (1 - s) + 0.75);
    const double value = std::clamp(mx + 0.06 * V * s * (1 - s) * (1 - mx), 0.0, 1.0);
    const double s2 = std::clamp(s + k * s * s * (1 - s), 0.0, 1.0);
    if (s2 == 0) {
      const std::uint8_t v = unit_to_byte_d(value);
      out = {v, v, v};
    } else {
      const double hf = std::fmod(h / 6, 1.0);
      const int i = static_cast<int>(std::floor(6 * hf)) % 6;
      const double f = 6 * hf - std::floor(6 * hf);
      const double pp = value * (1 - s2), q = value * (1 - s2 * f), t = value * (1 - s2 * (1 - f));
      double c[3];
      switch (i) {
        case 0: c[0] = value, c[1] = t, c[2] = pp; break;
        case 1: c[0] = q, c[1] = value, c[2] = pp; break;
        case 2: c[0] = pp, c[1] = value, c[2] = t; break;
        case 3: c[0] = pp, c[1] = q, c[2] = value; break;
        case 4: c[0] = t, c[1] = pp, c[2] = value; break;
        default: c[0] = value, c[1] = pp, c[2] = q; break;
      }
      out = {unit_to_byte_d(c[0]), unit_to_byte_d(c[1]), unit_to_byte_d(c[2])};
    }
  }
  if (S != 0) {
    double c[3] = {std::pow(out.r / 255.0, 2.2), std::pow(out.g / 255.0, 2.2), std::pow(out.b / 255.0, 2.2)};
    const double Y = 0.2880402 * c[0] + 0.7118741 * c[1] + 0.0000857 * c[2];
    for (double& v : c) v = std::pow(std::clamp(Y + (v - Y) * (1 + S), 0.0, 1.0), 1 / 2.2);
    out = {unit_to_byte_d(c[0]), unit_to_byte_d(c[1]), unit_to_byte_d(c[2])};
  }
  return out;
}

ColorLattice color_lookup_lattice(const ColorLookupParams& p) {
  Result<CubeLut> parsed = parse_cube_lut(p.cube);
  if (!parsed) return identity_lattice();
  const CubeLut& lut = *parsed;
  const std::uint32_t N = lut.size;
  auto sample = [&](std::uint32_t r, std::uint32_t g, std::uint32_t b) -> const std::array<float, 3>& {
    return lut.samples[r + N * g + N * N * b];
  };
  return build_lattice([&](std::uint8_t R, std::uint8_t G, std::uint8_t B) {
    const std::uint8_t in[3] = {R, G, B};
    std::uint32_t i0[3], i1[3];
    float f[3];
    for (int c = 0; c < 3; ++c) {
      const float v = in[c] / 255.0f;
      const float u = std::clamp((v - lut.domain_min[c]) / (lut.domain_max[c] - lut.domain_min[c]), 0.0f, 1.0f) *
                      static_cast<float>(N - 1);
      const float fl = std::floor(u);
      i0[c] = static_cast<std::uint32_t>(fl);
      i1[c] = std::min(i0[c] + 1, N - 1);
      f[c] = u - fl;
    }
    // Axes in decreasing order of their fractions; ties keep red, green, blue order.
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&](int a, int b) { return f[a] > f[b]; });
    std::uint32_t idx[3] = {i0[0], i0[1], i0[2]};
    std::array<float, 3> prev = sample(idx[0], idx[1], idx[2]);
    std::array<float, 3> acc = prev;
    for (int step = 0; step < 3; ++step) {
      const int axis = order[step];
      idx[axis] = i1[axis];
      const std::array<float, 3>& next = sample(idx[0], idx[1], idx[2]);
      for (int c = 0; c < 3; ++c) acc[c] += f[axis] * (next[c] - prev[c]);
      prev = next;
    }
    return Rgb3{unit_to_byte(std::clamp(acc[0], 0.0f, 1.0f)), unit_to_byte(std::clamp(acc[1], 0.0f, 1.0f)),
                unit_to_byte(std::clamp(acc[2], 0.0f, 1.0f))};
  });
}

// Rows: red, green, blue output; columns: from red, green, blue; each entry's
// coefficients of the filter's linear colour (fr, fg, fb).
constexpr double kPhotoFilterMatrix[3][3][3] = {
    {{0.53785723, 0.28717078, 0.17497199}, {0.28706852, -0.35461577, 0.06754725}, {0.17503168, 0.06759387, -0.24262555}},
    {{-0.09814887, 0.13520181, -0.03705294}, {0.13525263, 0.83463191, 0.03011546}, {-0.03708662, 0.03012811, 0.00695851}},
    {{0.00318295, -0.02170007, 0.01851712}, {-0.02169364, -0.09057857, 0.11227221}, {0.01850522, 0.11230544, 0.86918934}},
};

ColorLattice photo_filter_lattice(const PhotoFilterParams& p) {
  const double L = p.lab_l / 100.0, a = p.lab_a / 100.0, b = p.lab_b / 100.0;
  const double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
  auto inv = [](double f) { return f > 0.20689655172413793 ? f * f * f : (f - 0.13793103448275862) * 0.12841854934601665; };
  const double X = 0.96422 * inv(fx), Y = inv(fy), Z = 0.82521 * inv(fz);
  const double lin[3] = {3.1338561 * X - 1.6168667 * Y - 0.4906146 * Z,
                         -0.9787684 * X + 1.9161415 * Y + 0.033454 * Z,
                         0.0719453 * X - 0.2289914 * Y + 1.4052427 * Z};
  const double D = std::min<std::uint32_t>(p.density, 100) / 100.0;
  double M[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double* k = kPhotoFilterMatrix[i][j];
      M[i][j] = D * (k[0] * lin[0] + k[1] * lin[1] + k[2] * lin[2]) + (i == j ? 1 - D : 0);
    }
  const bool keep = p.preserve_luminosity != 0;
  return build_lattice([&](std::uint8_t R, std::uint8_t G, std::uint8_t B) {
    const double in[3] = {srgb_decode_d(R / 255.0), srgb_decode_d(G / 255.0), srgb_decode_d(B / 255.0)};
    double out[3];
    for (int i = 0; i < 3; ++i) {
      const double x = M[i][0] * in[0] + M[i][1] * in[1] + M[i][2] * in[2];
      out[i] = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
    }
    if (!keep) {
      return Rgb3{round_to_byte(255 * std::clamp(out[0], 0.0, 1.0)), round_to_byte(255 * std::clamp(out[1], 0.0, 1.0)),
                  round_to_byte(255 * std::clamp(out[2], 0.0, 1.0))};
    }
    double c[3] = {255 * out[0], 255 * out[1], 255 * out[2]};
    const double delta = (0.3 * R + 0.59 * G + 0.11 * B) - (0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]);
    for (double& v : c) v += delta;
    clip_keep_luminosity(c);
    return Rgb3{round_to_byte(c[0]), round_to_byte(c[1]), round_to_byte(c[2])};
  });
}

Rgb3 selective_color(const SelectiveColorParams& p, std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  const double r = R, g = G, b = B;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double md = r + g + b - mx - mn;
  double w[9] = {};
  if (r == mx) w[0] = mx - md;
  if (b <= std::min(r, g)) w[1] = md - mn;
  if (g == mx) w[2] = mx - md;
  if (r == mn) w[3] = md - mn;
  if (b >= std::max(r, g)) w[4] = mx - md;
  if (g == mn) w[5] = md - mn;
  if (r > 128 && g > 128 && b > 128) w[6] = 2 * mn - 255;
  const bool pure = (mx == 0) || (mn == 255);
  if (!pure) w[7] = std::floor((510 - std::abs(2 * mx - 255) - std::abs(2 * mn - 255)) / 2);
  if (r < 128 && g < 128 && b < 128) w[8] = 255 - 2 * mx;
  const double levels[3] = {r, g, b};
  std::uint8_t out[3];
  for (int ch = 0; ch < 3; ++ch) {
    const double x = levels[ch], v = x / 255;
    double sum = 0;
    for (int k = 0; k < 9; ++k) {
      if (!(w[k] > 0)) continue;
      const SelectiveColorRange& range = p.ranges[k];
      const std::int16_t adj = ch == 0 ? range.cyan : ch == 1 ? range.magenta : range.yellow;
      const double a = adj / 100.0, kb = range.black / 100.0;
      double delta = (-1 - a) * kb - a;
      if (p.method == 0) delta *= (1 - v);
      delta = std::clamp(delta, -v, 1 - v);
      sum += w[k] * delta;
    }
    out[ch] = round_to_byte(x + sum);
  }
  return {out[0], out[1], out[2]};
}

Rgb3 channel_mixer_color(const ChannelMixerParams& p, std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  auto row = [&](const ChannelMixerRow& m) {
    return round_to_byte((R * double(m.red) + G * double(m.green) + B * double(m.blue) + 255.0 * m.constant) / 100.0);
  };
  if (p.monochrome) {
    const std::uint8_t v = row(p.rows[0]);
    return {v, v, v};
  }
  return {row(p.rows[0]), row(p.rows[1]), row(p.rows[2])};
}

// Preserve-luminosity mixes the three channels (the result takes the input's
// HSL lightness), which per-channel tables cannot express, so that form goes
// through the lattice; each entry is what the Color Balance pixel kernel gives
// for the grid colour.
ColorLattice color_balance_lattice(const ColorBalanceParams& p) {
  std::vector<std::uint8_t> grid(static_cast<std::size_t>(kLatticeEntries) * 4);
  for (std::uint32_t g = 0; g < kLatticeEdge; ++g)
    for (std::uint32_t b = 0; b < kLatticeEdge; ++b)
      for (std::uint32_t r = 0; r < kLatticeEdge; ++r) {
        std::uint8_t* px = grid.data() + lattice_index(r, g, b) * 4;
        px[0] = lattice_level(r), px[1] = lattice_level(g), px[2] = lattice_level(b), px[3] = 255;
      }
  (void)color_balance_pixels(grid, std::nullopt, p);
  ColorLattice out;
  out.data.resize(static_cast<std::size_t>(kLatticeEntries) * 3);
  for (std::size_t i = 0; i < kLatticeEntries; ++i) std::copy_n(grid.data() + 4 * i, 3, out.data.data() + 3 * i);
  return out;
}

struct Compiler {
  CompiledAdjustment operator()(const LevelsParams& p) const { return same_table(levels_table(p)); }
  CompiledAdjustment operator()(const CurvesParams& p) const {
    ChannelTables t;
    t.tables = build_curve_tables(p);
    return t;
  }
  CompiledAdjustment operator()(const BrightnessContrastParams& p) const {
    return same_table(brightness_contrast_table(p));
  }
  CompiledAdjustment operator()(const ColorBalanceParams& p) const {
    if (p.preserve_luminosity) return color_balance_lattice(p);
    ChannelTables t;
    t.tables = build_color_balance_tables(p);
    return t;
  }
  CompiledAdjustment operator()(const PosterizeParams& p) const { return same_table(posterize_table(p.levels)); }
  CompiledAdjustment operator()(const GradientMapStops& p) const {
    LuminanceColorTable t;
    for (int i = 0; i < 256; ++i) {
      const Rgb8 c = sample_gradient_map_stops(p, static_cast<float>(i) / 255.0f);
      t.entries[i] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
    }
    return t;
  }
  CompiledAdjustment operator()(const InvertParams&) const {
    ToneTable t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<float>(255 - i) / 255.0f;
    return same_table(t);
  }
  CompiledAdjustment operator()(const ThresholdParams& p) const {
    const float level = std::isnan(p.level) ? 0.0f : std::clamp(p.level, 0.0f, 1.0f);
    const int t = static_cast<int>(level * 255.0f + 0.5f);
    LuminanceColorTable out;
    for (int i = 0; i < 256; ++i) {
      const float v = i >= t ? 1.0f : 0.0f;
      out.entries[i] = {v, v, v};
    }
    return out;
  }
  CompiledAdjustment operator()(const HueSaturationParams& p) const {
    return build_lattice([&](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return hue_saturation_color(p, r, g, b); });
  }
  CompiledAdjustment operator()(const ExposureParams& p) const { return same_table(exposure_table(p)); }
  CompiledAdjustment operator()(const BlackWhiteParams& p) const {
    return build_lattice([&](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return black_white_color(p, r, g, b); });
  }
  CompiledAdjustment operator()(const VibranceParams& p) const {
    return build_lattice([&](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return vibrance_color(p, r, g, b); });
  }
  CompiledAdjustment operator()(const ColorLookupParams& p) const { return color_lookup_lattice(p); }
  CompiledAdjustment operator()(const ModernBrightnessContrastParams& p) const {
    const std::array<double, 256> curve = modern_brightness_contrast_curve(p.brightness, p.contrast);
    ToneTable t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<float>(curve[i]);
    return same_table(t);
  }
  CompiledAdjustment operator()(const PhotoFilterParams& p) const { return photo_filter_lattice(p); }
  CompiledAdjustment operator()(const SelectiveColorParams& p) const {
    return build_lattice([&](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return selective_color(p, r, g, b); });
  }
  CompiledAdjustment operator()(const ChannelMixerParams& p) const {
    return build_lattice([&](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return channel_mixer_color(p, r, g, b); });
  }
  CompiledAdjustment operator()(const GaussianBlurParams&) const { return NotCompiled{}; }
  CompiledAdjustment operator()(const MotionBlurParams&) const { return NotCompiled{}; }
  CompiledAdjustment operator()(const SharpenParams&) const { return NotCompiled{}; }
  CompiledAdjustment operator()(const MedianParams&) const { return NotCompiled{}; }
};

}  // namespace

CompiledAdjustment compile_adjustment(const AdjustmentParams& params) {
  return std::visit(Compiler{}, params.payload);
}

double photoshop_brightness_curve(std::int32_t brightness, double x) {
  const int B = std::clamp(brightness, 0, 200);
  if (B == 0) return x;
  if (B <= 100) return base_brightness_curve(B, x);
  constexpr double knee0 = 0.2662602723599901;
  constexpr double width0 = 0.7337397276400099;
  constexpr double c0 = 1.8778618213234166;
  const double y = x <= knee0 ? x * c0 : std::min(shoulder((x - knee0) / width0, width0, 0.1, c0), 1.0);
  return base_brightness_curve(B - 100, y);
}

std::array<double, 256> modern_brightness_contrast_curve(std::int32_t brightness, std::int32_t contrast) {
  const std::int32_t B = std::clamp(brightness, -150, 150);
  const std::int32_t C = std::clamp(contrast, -50, 100);
  const double a = 1 - 0.0076 * C;
  auto S = [a](double y) {
    if (y <= 0.5) return a * y + (2 - 2 * a) * y * y;
    const double u = 1 - y;
    return 1 - (a * u + (2 - 2 * a) * u * u);
  };
  std::array<double, 256> out{};
  for (int i = 0; i < 256; ++i) {
    const double v = i / 255.0;
    double y;
    if (B == 0) {
      y = v;
    } else if (B > 0) {
      y = photoshop_brightness_curve(B, v);
    } else if (v <= 0) {
      y = 0;
    } else if (v >= 1) {
      y = 1;
    } else {
      double lo = 0, hi = 1;
      for (int step = 0; step < 64; ++step) {
        const double mid = (lo + hi) / 2;
        if (photoshop_brightness_curve(-B, mid) < v) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
      y = (lo + hi) / 2;
    }
    out[i] = std::clamp(S(y), 0.0, 1.0);
  }
  return out;
}

bool is_identity_curve(const CurveChannel& c) {
  return c.count == 2 && c.points[0] == CurvePoint{0, 0} && c.points[1] == CurvePoint{1, 1};
}

std::array<float, kCurvePointSlots> curves_point_tangents(const CurveChannel& ch) {
  std::array<float, kCurvePointSlots> m{};
  const std::size_t n = std::min<std::size_t>(ch.count, kCurvePointSlots);
  if (n < 2) return m;
  std::array<float, kCurvePointSlots> e{};
  for (std::size_t j = 0; j + 1 < n; ++j) {
    float dx = ch.points[j + 1].x - ch.points[j].x;
    if (!(dx >= 1e-6f)) dx = 1e-6f;
    e[j] = (ch.points[j + 1].y - ch.points[j].y) / dx;
  }
  m[0] = e[0];
  m[n - 1] = e[n - 2];
  for (std::size_t j = 1; j + 1 < n; ++j) m[j] = (e[j - 1] + e[j]) / 2;
  for (std::size_t j = 0; j + 1 < n; ++j) {
    if (e[j] == 0) {
      m[j] = 0;
      m[j + 1] = 0;
      continue;
    }
    float a = m[j] / e[j];
    float b = m[j + 1] / e[j];
    if (a < 0) {
      m[j] = 0;
      a = 0;
    }
    if (b < 0) {
      m[j + 1] = 0;
      b = 0;
    }
    const float s = a * a + b * b;
    if (s > 9) {
      const float t = 3 / std::sqrt(s);
      m[j] = t * a * e[j];
      m[j + 1] = t * b * e[j];
    }
  }
  return m;
}

float eval_curves_spline(const CurveChannel& ch, const std::array<float, kCurvePointSlots>& m, float x) {
  x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
  const std::size_t n = std::min<std::size_t>(ch.count, kCurvePointSlots);
  if (n == 0) return x;
  const auto& p = ch.points;
  if (n == 1 || x <= p[0].x) return std::clamp(p[0].y, 0.0f, 1.0f);
  if (x >= p[n - 1].x) return std::clamp(p[n - 1].y, 0.0f, 1.0f);
  std::size_t j = 0;
  while (j + 2 < n && !(x <= p[j + 1].x)) ++j;
  // Evaluated in double: in float, the rounding of the four terms can make a
  // flat or steep segment dip by one unit and break monotonicity.
  const double h = std::max(p[j + 1].x - p[j].x, 1e-6f);
  const double t = (double(x) - p[j].x) / h;
  const double t2 = t * t, t3 = t2 * t;
  const double v = (2 * t3 - 3 * t2 + 1) * p[j].y + (t3 - 2 * t2 + t) * h * m[j] + (3 * t2 - 2 * t3) * p[j + 1].y +
                   (t3 - t2) * h * m[j + 1];
  return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

std::array<ToneTable, 3> build_curve_tables(const CurvesParams& curves) {
  std::array<ToneTable, 3> out{};
  const CurveChannel& master = curves.channels[0];
  const auto mt = curves_point_tangents(master);
  const bool master_identity = is_identity_curve(master);
  ToneTable master_table{};
  for (int i = 0; i < 256; ++i) master_table[i] = eval_curves_spline(master, mt, static_cast<float>(i) / 255.0f);
  for (int c = 0; c < 3; ++c) {
    const CurveChannel& ch = curves.channels[c + 1];
    const auto ct = curves_point_tangents(ch);
    if (master_identity) {
      for (int i = 0; i < 256; ++i) out[c][i] = eval_curves_spline(ch, ct, static_cast<float>(i) / 255.0f);
    } else if (is_identity_curve(ch)) {
      out[c] = master_table;
    } else {
      for (int i = 0; i < 256; ++i) {
        const float inner = eval_curves_spline(ch, ct, static_cast<float>(i) / 255.0f);
        out[c][i] = std::clamp(eval_curves_spline(master, mt, inner), 0.0f, 1.0f);
      }
    }
  }
  return out;
}

std::array<std::uint8_t, 768> build_curve_byte_tables(const CurvesParams& curves) {
  const auto t = build_curve_tables(curves);
  std::array<std::uint8_t, 768> out{};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) out[c * 256 + i] = unit_to_byte(t[c][i]);
  return out;
}

std::array<ToneTable, 3> build_color_balance_tables(const ColorBalanceParams& p) {
  std::array<ToneTable, 3> out{};
  for (int c = 0; c < 3; ++c) {
    const float S = p.shadows[c], M = p.midtones[c], H = p.highlights[c];
    for (int i = 0; i < 256; ++i) {
      const float v = static_cast<float>(i) / 255.0f;
      const float mid = 2 * v - 1;
      out[c][i] = std::clamp(v + 0.4f * (S * (1 - v) * (1 - v) + M * (1 - mid * mid) + H * v * v), 0.0f, 1.0f);
    }
  }
  return out;
}

}  // namespace tamsel::document
