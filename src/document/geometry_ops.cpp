#include "document/geometry_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "common/parallel.h"
#include "document/srgb_profile.h"

namespace tamsel::document {

Affine2D compose_affine(const Affine2D& M, const Affine2D& T) {
  return {M.a * T.a + M.c * T.b, M.b * T.a + M.d * T.b, M.a * T.c + M.c * T.d,
          M.b * T.c + M.d * T.d, M.a * T.e + M.c * T.f + M.e, M.b * T.e + M.d * T.f + M.f};
}

void append_affine_to_node_transform(VectorNode& node, const Affine2D& m) {
  if (node.transform) node.transform = compose_affine(m, *node.transform);
}

std::vector<uint8_t> adjustment_key_channels(uint16_t kind) {
  switch (kind) {
    case 0: return {18, 19, 20, 21, 22};  // Levels
    case 2: return {10, 11};              // Brightness/Contrast
    case 4: return {24};                  // Posterize
    case 7: return {23};                  // Threshold
    case 8: return {15, 16, 17};          // Hue/Saturation
    case 9: return {12, 13, 14};          // Exposure
    default: return {};
  }
}

namespace {
struct ChannelRange {
  float def, lo, hi;
  bool clamped;
};
constexpr ChannelRange kChannels[25] = {
    {0, -4, 4, true},       {0, -4, 4, true},     {1, 0.05f, 64, true}, {1, 0.05f, 64, true},
    {0, 0, 0, false},       {1, 0, 1, true},      {0.5f, -4, 4, true},  {0.5f, -4, 4, true},
    {1, 0.05f, 64, true},   {0, 0, 0, false},     {0, -1, 1, true},     {0, -1, 1, true},
    {0, -20, 20, true},     {0, -0.5f, 0.5f, true}, {1, 0.01f, 9.99f, true}, {0, -180, 180, true},
    {0, -1, 1, true},       {0, -1, 1, true},     {0, 0, 1, true},      {1, 0, 1, true},
    {1, 0.1f, 9.99f, true}, {0, 0, 1, true},      {1, 0, 1, true},      {0.5f, 0, 1, true},
    {6, 2, 255, true},
};
}  // namespace

float sanitize_key_channel_value(uint8_t channel, float v) {
  const ChannelRange& r = kChannels[std::min<uint8_t>(channel, 24)];
  if (!std::isfinite(v)) return r.def;
  return r.clamped ? std::clamp(v, r.lo, r.hi) : v;
}

float font_line_height_at_24(const FontMetrics& f) {
  const float h = float(f.ascender) - float(f.descender);
  if (h > 0 && f.units_per_em != 0) return h * 24.0f / float(f.units_per_em);
  return 24.0f;
}

namespace {
uint32_t pixel_coord(double v, uint32_t size) {
  if (size == 0) return 0;
  if (!(v > 0)) v = 0;  // NaN and negatives
  v = std::min(v, double(size));
  return std::min(uint32_t(v), size - 1);
}
}  // namespace

std::array<double, 2> view_point_to_canvas(const CanvasView& view, uint32_t vw, uint32_t vh, uint32_t cw,
                                           uint32_t ch, double x, double y) {
  const double nx = 2.0 * x / double(vw) - 1.0, ny = 1.0 - 2.0 * y / double(vh);
  const double hx = std::max(double(vw) / 2.0, 1.0), hy = std::max(double(vh) / 2.0, 1.0);
  const double px = (nx - view.pan_x) * hx, py = (ny - view.pan_y) * hy;
  const double c = std::cos(double(view.rotation)), s = std::sin(double(view.rotation));
  const double rx = c * px + s * py, ry = c * py - s * px;
  const double qx = rx / hx, qy = ry / hy;
  double u = (qx + view.scale_x) / (2.0 * view.scale_x);
  double v = (view.scale_y - qy) / (2.0 * view.scale_y);
  if (view.mirror_x) u = 1 - u;
  if (view.mirror_y) v = 1 - v;
  return {u * double(cw), v * double(ch)};
}

std::array<double, 2> canvas_point_to_view(const CanvasView& view, uint32_t vw, uint32_t vh, uint32_t cw,
                                           uint32_t ch, double x, double y) {
  double u = x / std::max(double(cw), 1.0), v = y / std::max(double(ch), 1.0);
  if (view.mirror_x) u = 1 - u;
  if (view.mirror_y) v = 1 - v;
  const double qx = u * 2.0 * view.scale_x - view.scale_x, qy = view.scale_y - v * 2.0 * view.scale_y;
  const double hx = std::max(double(vw) / 2.0, 1.0), hy = std::max(double(vh) / 2.0, 1.0);
  const double rx = qx * hx, ry = qy * hy;
  const double c = std::cos(double(view.rotation)), s = std::sin(double(view.rotation));
  const double px = c * rx - s * ry, py = s * rx + c * ry;
  const double nx = px / hx + view.pan_x, ny = py / hy + view.pan_y;
  return {(nx + 1.0) * double(vw) / 2.0, (1.0 - ny) * double(vh) / 2.0};
}

CanvasPixel view_point_to_canvas_pixel(const CanvasView& view, uint32_t vw, uint32_t vh, uint32_t cw, uint32_t ch,
                                       double x, double y) {
  const auto p = view_point_to_canvas(view, vw, vh, cw, ch, x, y);
  return {pixel_coord(p[0], cw), pixel_coord(p[1], ch)};
}

bool painting_targets_mask(const Document& doc, bool mode) {
  if (!mode || doc.active_layer >= doc.layers.size()) return false;
  const auto& m = doc.layers[doc.active_layer].mask;
  return m && m->enabled;
}

SquareToQuad unit_square_to_quad(const Quad& q) {
  SquareToQuad r;
  const float sx = q[0][0] - q[1][0] + q[2][0] - q[3][0];
  const float sy = q[0][1] - q[1][1] + q[2][1] - q[3][1];
  r.affine_x = std::fabs(sx) < 1e-6f;
  r.affine_y = std::fabs(sy) < 1e-6f;
  float g = 0, h = 0;
  if (!(r.affine_x && r.affine_y)) {
    const float d1x = q[1][0] - q[2][0], d1y = q[1][1] - q[2][1];
    const float d2x = q[3][0] - q[2][0], d2y = q[3][1] - q[2][1];
    const float den = d1x * d2y - d2x * d1y;
    if (std::fabs(den) >= 1e-9f) {
      g = (sx * d2y - sy * d2x) / den;
      h = (d1x * sy - d1y * sx) / den;
    }
  }
  r.m = {q[1][0] - q[0][0] + g * q[1][0], q[3][0] - q[0][0] + h * q[3][0], q[0][0],
         q[1][1] - q[0][1] + g * q[1][1], q[3][1] - q[0][1] + h * q[3][1], q[0][1],
         g, h, 1};
  return r;
}

std::optional<Projective> quad_to_quad_projective(const Quad& source, const Quad& target) {
  const Projective S = unit_square_to_quad(source).m;
  const Projective T = unit_square_to_quad(target).m;
  const double a = S[0], b = S[1], c = S[2], d = S[3], e = S[4], f = S[5], g = S[6], h = S[7], i = S[8];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
  const double inv[9] = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                         (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                         (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
  for (double v : inv)
    if (!std::isfinite(v)) return std::nullopt;
  Projective out{};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) {
      double s = 0;
      for (int j = 0; j < 3; ++j) s += double(T[r * 3 + j]) * inv[j * 3 + k];
      if (!std::isfinite(s)) return std::nullopt;
      out[r * 3 + k] = float(s);
    }
  for (float v : out)
    if (!std::isfinite(v)) return std::nullopt;
  return out;
}

bool point_in_quad_f32(std::array<float, 2> p, const Quad& q) {
  int first = 0;
  for (int i = 0; i < 4; ++i) {
    const auto& a = q[i];
    const auto& b = q[(i + 1) % 4];
    const float cross = (p[1] - a[1]) * (b[0] - a[0]) - (p[0] - a[0]) * (b[1] - a[1]);
    const int sign = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
    if (sign == 0) continue;
    if (first == 0)
      first = sign;
    else if (sign != first)
      return false;
  }
  return first != 0;
}

Quad pending_transform_quad(const PendingTransform& t) {
  if (t.corners) return *t.corners;
  const float x1p = t.x1 == UINT32_MAX ? float(UINT32_MAX) : float(t.x1 + 1);
  const float y1p = t.y1 == UINT32_MAX ? float(UINT32_MAX) : float(t.y1 + 1);
  const float u0 = t.scale_x * (float(t.x0) - t.pivot_x), u1 = t.scale_x * (x1p - t.pivot_x);
  const float v0 = t.scale_y * (float(t.y0) - t.pivot_y), v1 = t.scale_y * (y1p - t.pivot_y);
  const float c = std::cos(t.rotation), s = std::sin(t.rotation);
  auto corner = [&](float u, float v) -> std::array<float, 2> {
    return {t.pivot_x + t.offset_x + c * u - s * v, t.pivot_y + t.offset_y + s * u + c * v};
  };
  return {corner(u0, v0), corner(u1, v0), corner(u1, v1), corner(u0, v1)};
}


std::optional<std::array<uint8_t, 4>> scale_pixel_by_opacity(std::array<uint8_t, 4> px, uint8_t o) {
  if (px[3] == 0) return std::nullopt;
  if (o == 255) return px;
  const unsigned ao = unsigned(px[3]) * o;
  if (ao < 128) return std::nullopt;
  const auto& t = linear_light_scale_table();
  return std::array<uint8_t, 4>{t[px[0] * 256u + o], t[px[1] * 256u + o], t[px[2] * 256u + o],
                                uint8_t((ao + 127) / 255)};
}

std::vector<std::size_t> indices_of_flagged_bytes(std::span<const uint8_t> bytes) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == 1) out.push_back(i);
  return out;
}

std::vector<uint8_t> resample_rgba(std::span<const uint8_t> src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh,
                                   bool nearest) {
  std::vector<uint8_t> out(std::size_t(dw) * dh * 4, 0);
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0 || src.size() < std::size_t(sw) * sh * 4) return out;
  const double rx = double(sw) / dw, ry = double(sh) / dh;
  auto at = [&](uint32_t x, uint32_t y, int c) { return double(src[(std::size_t(y) * sw + x) * 4 + c]); };
  // Rows are independent, so they may be spread over the pool; the result is the same.
  const bool spread = pool_should_spread(out.size(), 131072);
  for_rows(spread, dh, 16, [&](std::size_t row_begin, std::size_t row_end) {
    for (uint32_t y = uint32_t(row_begin); y < row_end; ++y)
      for (uint32_t x = 0; x < dw; ++x) {
        uint8_t* o = out.data() + (std::size_t(y) * dw + x) * 4;
        if (nearest) {
          const uint32_t sx = std::min(uint32_t(x * rx), sw - 1), sy = std::min(uint32_t(y * ry), sh - 1);
          std::copy_n(src.data() + (std::size_t(sy) * sw + sx) * 4, 4, o);
        } else if (dw > sw || dh > sh) {
          // Enlarging: bilinear between pixel centres, edges repeated.
          const double fx = std::clamp((x + 0.5) * rx - 0.5, 0.0, double(sw - 1));
          const double fy = std::clamp((y + 0.5) * ry - 0.5, 0.0, double(sh - 1));
          const uint32_t x0 = uint32_t(fx), y0 = uint32_t(fy);
          const uint32_t x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
          const double tx = fx - x0, ty = fy - y0;
          for (int c = 0; c < 4; ++c) {
            const double v = (at(x0, y0, c) * (1 - tx) + at(x1, y0, c) * tx) * (1 - ty) +
                             (at(x0, y1, c) * (1 - tx) + at(x1, y1, c) * tx) * ty;
            o[c] = uint8_t(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
          }
        } else {
          // Reducing: average of the source box.
          const uint32_t bx0 = uint32_t(x * rx), by0 = uint32_t(y * ry);
          const uint32_t bx1 = std::max(bx0 + 1, std::min(sw, uint32_t(std::ceil((x + 1) * rx))));
          const uint32_t by1 = std::max(by0 + 1, std::min(sh, uint32_t(std::ceil((y + 1) * ry))));
          double sum[4] = {0, 0, 0, 0};
          for (uint32_t yy = by0; yy < by1; ++yy)
            for (uint32_t xx = bx0; xx < bx1; ++xx)
              for (int c = 0; c < 4; ++c) sum[c] += at(xx, yy, c);
          const double n = double(bx1 - bx0) * (by1 - by0);
          for (int c = 0; c < 4; ++c) o[c] = uint8_t(std::clamp(std::floor(sum[c] / n + 0.5), 0.0, 255.0));
        }
      }
  });
  return out;
}

namespace {
uint32_t round_dim(double v) {
  const double r = std::round(v);
  if (!(r >= 1)) return 1;
  return r >= 4294967295.0 ? 4294967295u : uint32_t(r);
}
Dimensions scale_long_side(uint32_t w, uint32_t h, double limit) {
  const uint32_t longer = std::max(w, h);
  if (longer <= limit) return {w, h};
  const double f = limit / longer;
  return {round_dim(w * f), round_dim(h * f)};
}
uint32_t even_f32(float v) {
  float r = std::round(v);
  if (!(r >= 0)) r = 0;
  uint32_t u = r >= 4294967295.0f ? 4294967295u : uint32_t(r);
  u &= ~1u;
  return std::max<uint32_t>(u, 2);
}
}  // namespace

Dimensions fit_export_dimensions(uint32_t w, uint32_t h, uint8_t code) {
  switch (code) {
    case 2:
    case 3: return scale_long_side(w, h, 16384);
    case 1: {
      Dimensions d{w, h};
      if (std::max(d.width, d.height) > 3840) {
        const float f = 3840.0f / float(std::max(d.width, d.height));
        d = {even_f32(float(d.width) * f), even_f32(float(d.height) * f)};
      }
      if (std::min(d.width, d.height) > 2160) {
        const float f = 2160.0f / float(std::min(d.width, d.height));
        d = {even_f32(float(d.width) * f), even_f32(float(d.height) * f)};
      }
      return d;
    }
    case 0: return scale_long_side(w, h, 1280);
    default: return {w, h};
  }
}

bool same_file_identity(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0) return false;
  if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && sa.st_size == sb.st_size &&
         sa.st_mtim.tv_sec == sb.st_mtim.tv_sec && sa.st_mtim.tv_nsec == sb.st_mtim.tv_nsec;
}

}  // namespace tamsel::document
