#include "app/pixel_clipboard.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/notice.h"
#include "app/stroke_layer_render.h"
#include "common/saturating_cast.h"
#include "paint/pixel_premultiply.h"
#include "render/layer_readback.h"

namespace tamsel::app {

namespace {

// The selection's inclusive bounds, when something is selected.
struct CopyBounds {
  std::uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint64_t width() const { return x1 - x0 + 1; }
  std::uint64_t height() const { return y1 - y0 + 1; }
};

// Only a selection made for this canvas is read.
std::optional<CopyBounds> copy_selection_bounds(const AppState& app) {
  const document::SelectionMask& sel = app.documents.selection;
  const document::PixelBounds& b = sel.bounds;
  if (!sel.has_selection || !b.present || b.x1 < b.x0 || b.y1 < b.y0) return std::nullopt;
  if (b.x1 >= app.documents.canvas_width || b.y1 >= app.documents.canvas_height) return std::nullopt;
  if (sel.width != app.documents.canvas_width ||
      sel.mask.size() != std::size_t{app.documents.canvas_width} * app.documents.canvas_height) {
    return std::nullopt;
  }
  return CopyBounds{b.x0, b.y0, b.x1, b.y1};
}

std::uint64_t saturating_mul_u64(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

std::string copy_megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20); }

// Copy holds, per layer, the bounds it reads and the crop it keeps, and the
// composite: refused with a notice when that is past the budget.
bool copy_fits_budget(AppState& app, const CopyBounds& b, std::size_t layers) {
  const std::uint64_t image = saturating_mul_u64(saturating_mul_u64(b.width(), b.height()), 4);
  const std::uint64_t needed = saturating_mul_u64(image, saturating_add(saturating_mul_u64(layers, 2), 1));
  if (needed <= kCopyBudgetBytes) return true;
  set_notice(app, "Copy",
             "Copying this selection needs " + copy_megabytes(needed) + " MB, past the " +
                 copy_megabytes(kCopyBudgetBytes) + " MB Tamsel sets aside for it. Select a smaller area or fewer layers.");
  return false;
}

std::uint8_t clipboard_round_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

// Draws `src` over `dst` (both straight alpha, same size) in 32-bit float.
void draw_clipboard_over(std::vector<std::uint8_t>& dst, const std::vector<std::uint8_t>& src) {
  for (std::size_t i = 0; i + 3 < src.size(); i += 4) {
    if (src[i + 3] == 0) continue;
    const float sa = src[i + 3] / 255.0f;
    const float da = dst[i + 3] / 255.0f;
    const float k = 1.0f - sa;
    const float out_a = sa + da * k;
    for (int c = 0; c < 3; ++c) {
      dst[i + c] = clipboard_round_byte((src[i + c] * sa + dst[i + c] * da * k) / out_a);
    }
    dst[i + 3] = clipboard_round_byte(out_a * 255.0f);
  }
}

// Brings a stroke layer's pending redraw up to date, so the copied pixels are current.
void settle_pending_stroke_rerender(AppState& app) {
  const auto pending = std::exchange(app.stroke_layers.pending_rerender, std::nullopt);
  if (!pending || !app.documents.document) return;
  const auto& layers = app.documents.document->layers;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].id == pending->first) {
      (void)rerender_layer_strokes_in_rect(app, i, pending->second);
      return;
    }
  }
}

bool copy_edits_the_mask(const AppState& app) {
  if (!app.documents.document) return false;
  const document::Document& doc = *app.documents.document;
  if (doc.active_layer >= doc.layers.size()) return false;
  const document::Layer& layer = doc.layers[doc.active_layer];
  return app.tools.vector_mask.mask_editing && layer.mask && layer.mask->enabled;
}

void show_clipboard_refusal(AppState& app, const Error& error) {
  if (error.code == ErrorCode::limit) {
    set_notice(app, "Clipboard image is too large",
               "The image on the clipboard is past the size Tamsel pastes. Scale it down and copy it again.");
  } else {
    set_notice(app, "Clipboard image could not be read",
               "The image on the clipboard is damaged or not a PNG image (" + error.message +
                   "). Copy it again in the other application.");
  }
}

}  // namespace

std::uint64_t clipboard_image_hash(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

void copy_to_clipboard(AppState& app) {
  // Vector objects have a clipboard of their own.
  if (app.shell.workspace_mode == ui::WorkspaceMode::vector) return;
  CommandServices& services = command_services(app);
  services.finish_pending_stroke(app);
  services.finish_text_edit(app);
  const bool copied = copy_edits_the_mask(app) ? copy_mask_to_clipboard(app) : copy_layer_pixels_to_clipboard(app);
  if (copied) publish_clipboard_image(app);
}

bool copy_layer_pixels_to_clipboard(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return false;
  settle_pending_stroke_rerender(app);
  const std::optional<CopyBounds> bounds = copy_selection_bounds(app);
  if (!bounds || !app.canvas.tile_store.device) return false;
  const document::Document& doc = *app.documents.document;
  const std::vector<std::size_t> selected = doc.selected_layers;
  if (!copy_fits_budget(app, *bounds, selected.size())) return false;

  const std::uint64_t w = bounds->width(), h = bounds->height();
  const std::uint32_t canvas_w = app.documents.canvas_width;
  const std::vector<std::uint8_t>& mask = app.documents.selection.mask;
  render::StoreTileReader reader(app.canvas.tile_store);
  std::vector<ClipboardLayer> contributions;
  for (std::size_t index : selected) {
    if (index >= doc.layers.size()) continue;
    auto region = render::read_layer_region_rgba(reader, doc.layers, {canvas_w, app.documents.canvas_height}, index,
                                                 bounds->x0, bounds->y0, w, h);
    if (!region) return false;
    paint::par_unpremultiply_pixels(*region);
    std::vector<std::uint8_t> crop(w * h * 4, 0);
    bool wrote = false;
    for (std::uint64_t row = 0; row < h; ++row) {
      const std::uint8_t* coverage = &mask[(bounds->y0 + row) * canvas_w + bounds->x0];
      for (std::uint64_t col = 0; col < w; ++col) {
        const std::uint8_t m = coverage[col];
        const std::size_t i = (row * w + col) * 4;
        const std::uint8_t a = (*region)[i + 3];
        if (m == 0 || a == 0) continue;
        std::copy_n(&(*region)[i], 3, &crop[i]);
        crop[i + 3] = clipboard_round_byte(static_cast<float>(a) * static_cast<float>(m) / 255.0f);
        wrote = true;
      }
    }
    if (wrote) contributions.push_back({doc.layers[index].name, std::move(crop)});
  }
  if (contributions.empty()) return false;

  PixelClipboard clip;
  clip.width = w;
  clip.height = h;
  clip.x = bounds->x0;
  clip.y = bounds->y0;
  if (contributions.size() == 1) {
    clip.image = std::move(contributions.front().pixels);
  } else {
    clip.image.assign(w * h * 4, 0);
    for (const ClipboardLayer& layer : contributions) draw_clipboard_over(clip.image, layer.pixels);
    clip.layers = std::move(contributions);
  }
  app.clipboard.pixel_clipboard = std::move(clip);
  return true;
}

bool copy_mask_to_clipboard(AppState& app) {
  if (!app.documents.document_open || !app.documents.document || !app.canvas.tile_store.device) return false;
  const std::optional<CopyBounds> bounds = copy_selection_bounds(app);
  if (!bounds || app.canvas.tile_store.device->device_health()) return false;
  const document::Document& doc = *app.documents.document;
  if (doc.active_layer >= doc.layers.size() || !doc.layers[doc.active_layer].mask) return false;
  if (!copy_fits_budget(app, *bounds, 1)) return false;
  render::StoreTileReader reader(app.canvas.tile_store);
  const std::uint32_t canvas_w = app.documents.canvas_width;
  auto plane = render::read_tile_grid_rgba(reader, *doc.layers[doc.active_layer].mask,
                                           {canvas_w, app.documents.canvas_height});
  if (!plane) return false;
  const std::uint64_t w = bounds->width(), h = bounds->height();
  const std::vector<std::uint8_t>& mask = app.documents.selection.mask;
  std::vector<std::uint8_t> crop(w * h * 4, 0);
  bool wrote = false;
  for (std::uint64_t row = 0; row < h; ++row) {
    const std::size_t from = (bounds->y0 + row) * canvas_w + bounds->x0;
    for (std::uint64_t col = 0; col < w; ++col) {
      const std::uint8_t m = mask[from + col];
      if (m == 0) continue;
      const std::uint8_t v = plane->values[from + col];
      std::uint8_t* px = &crop[(row * w + col) * 4];
      px[0] = px[1] = px[2] = v;
      px[3] = m;
      wrote = true;
    }
  }
  if (!wrote) return false;
  app.clipboard.pixel_clipboard = PixelClipboard{std::move(crop), {}, w, h, bounds->x0, bounds->y0};
  return true;
}

void publish_clipboard_image(AppState& app) {
  ClipboardState& state = app.clipboard;
  if (!state.pixel_clipboard || state.pixel_clipboard->width == 0 || state.pixel_clipboard->height == 0) return;
  const PixelClipboard& clip = *state.pixel_clipboard;
  const std::uint64_t pixels = saturating_mul_u64(clip.width, clip.height);
  if (pixels > kSharedClipboardPixels) {
    state.published_clipboard_image.reset();
    if (state.system) (void)state.system->clear();
    show_timed_notice(app, "Copied inside Tamsel only",
                      "This selection is " + std::to_string(clip.width) + "x" + std::to_string(clip.height) +
                          " pixels, past the size Tamsel shares with other applications. Pasting inside Tamsel "
                          "works normally.",
                      true);
    return;
  }
  const std::uint64_t hash = clipboard_image_hash(clip.image);
  if (!state.system) return;
  if (state.system->set_image(static_cast<std::uint32_t>(clip.width), static_cast<std::uint32_t>(clip.height),
                              clip.image)) {
    state.published_clipboard_image = PublishedClipboardImage{clip.width, clip.height, hash};
  } else {
    state.published_clipboard_image.reset();
    (void)state.system->clear();
  }
}

bool take_system_clipboard_image(AppState& app) {
  ClipboardState& state = app.clipboard;
  const bool have_own = state.pixel_clipboard.has_value();
  if (!state.system) return have_own;
  Result<platform::ClipboardImage> got = state.system->get_image();
  if (!got) {
    // Data that was offered as an image but is too large or damaged stops
    // the paste: pasting the older copy instead would surprise the user.
    if (got.error().code == ErrorCode::parse || got.error().code == ErrorCode::limit) {
      show_clipboard_refusal(app, got.error());
      return false;
    }
    return have_own;
  }
  platform::ClipboardImage& image = *got;
  if (image.over_edge_limit || image.width > platform::kClipboardImageEdgeLimit ||
      image.height > platform::kClipboardImageEdgeLimit) {
    set_notice(app, "Clipboard image is too large",
               "The image on the clipboard is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                   " pixels. Tamsel pastes images up to " + std::to_string(platform::kClipboardImageEdgeLimit) +
                   " pixels on either edge. Scale it down and copy it again.");
    return false;
  }
  if (image.width == 0 || image.height == 0 || image.rgba.size() != std::size_t{image.width} * image.height * 4) {
    return have_own;
  }
  const PublishedClipboardImage seen{image.width, image.height, clipboard_image_hash(image.rgba)};
  if (have_own && state.published_clipboard_image == seen) return true;
  const std::uint64_t canvas_w = app.documents.canvas_width, canvas_h = app.documents.canvas_height;
  PixelClipboard clip;
  clip.width = image.width;
  clip.height = image.height;
  clip.x = (canvas_w > image.width ? canvas_w - image.width : 0) / 2;
  clip.y = (canvas_h > image.height ? canvas_h - image.height : 0) / 2;
  clip.image = std::move(image.rgba);
  state.pixel_clipboard = std::move(clip);
  state.published_clipboard_image.reset();
  return true;
}

}  // namespace tamsel::app
