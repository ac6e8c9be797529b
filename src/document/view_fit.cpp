#include "document/view_fit.h"

#include <algorithm>
#include <cmath>

namespace tamsel::document {

CanvasQuad canvas_quad(const CanvasPlacement& p) {
  return {p.cx - p.sx, p.cy - p.sy, 0, 1,  //
          p.cx + p.sx, p.cy - p.sy, 1, 1,  //
          p.cx + p.sx, p.cy + p.sy, 1, 0,  //
          p.cx - p.sx, p.cy + p.sy, 0, 0};
}

std::optional<CanvasFit> fit_canvas_to_window(std::uint32_t W, std::uint32_t H, float scale, std::uint32_t canvas_width,
                                              std::uint32_t canvas_height) {
  if (W == 0 || H == 0) return std::nullopt;
  const float s = std::isfinite(scale) && scale > 0 ? scale : 1.0f;
  const float fw_win = static_cast<float>(W), fh_win = static_cast<float>(H);
  CanvasFit fit;
  fit.area.left = kCanvasMarginLeft * s;
  fit.area.top = kCanvasMarginTop * s;
  fit.area.width = std::max(fw_win - (kCanvasMarginLeft + kCanvasMarginRight) * s, 1.0f);
  fit.area.height = std::max(fh_win - (kCanvasMarginTop + kCanvasMarginBottom) * s, 1.0f);

  const float g = static_cast<float>(std::max<std::uint32_t>(canvas_width, 1)) /
                  static_cast<float>(std::max<std::uint32_t>(canvas_height, 1));
  float fw = 0.96f * fit.area.width;
  float fh = fw / g;
  if (0.96f * fit.area.height < fh) {
    fh = 0.96f * fit.area.height;
    fw = g * fh;
  }
  const float centre_x = fit.area.left + fit.area.width / 2;
  const float centre_y = fit.area.top + fit.area.height / 2;
  fit.placement = {2 * centre_x / fw_win - 1, 1 - 2 * centre_y / fh_win, fw / fw_win, fh / fh_win};
  fit.quad = canvas_quad(fit.placement);
  return fit;
}

Affine2D concat_affine2d(const Affine2D& F, const Affine2D& S) {
  Affine2D r;
  r.a = S.a * F.a + S.c * F.b;
  r.b = S.b * F.a + S.d * F.b;
  r.c = S.a * F.c + S.c * F.d;
  r.d = S.b * F.c + S.d * F.d;
  r.e = S.a * F.e + S.c * F.f + S.e;
  r.f = S.b * F.e + S.d * F.f + S.f;
  return r;
}

}  // namespace tamsel::document
