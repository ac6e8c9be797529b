#pragma once
// Isolated renders: chosen layers of a document composed alone through the
// canvas renderer and read back as one canvas-sized image (merging and
// rasterizing bake what they show). The render works on a copy of the
// document (layers share their tiles), so the document's own visibility,
// paper colour and folder attributes are never touched: an early exit cannot
// leave them changed, and its revision does not move.
//
// The image is W x H x 4 bytes with the values tiles store (premultiplied,
// sRGB-encoded), as `flattened_image` gives them. The render draws into the
// canvas texture of the start-up resources; the caller invalidates the canvas
// afterwards so the next frame draws the document again.
//
// UI thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "document/document.h"
#include "render/canvas_render.h"

namespace tamsel::render {

struct IsolationRequest {
  // The layers drawn (indices into the document's list); every other layer is
  // hidden (a hidden clip base still serves its clipped layers).
  std::vector<std::size_t> shown;
  // Keep the paper colour; without it the backdrop is transparent.
  bool keep_paper = false;
  // The folders enclosing this layer are drawn neutral: no mask, Normal
  // blending, opacity 1, so the image holds the layers' own composite.
  std::optional<std::size_t> neutral_folders_of;
  // With the above: pass-through folders stay pass-through, and hidden
  // enclosing folders are shown.
  bool keep_pass_through = false;
  bool show_hidden_folders = false;
};

// The copy that the render draws. Indices past the layer list are ignored.
document::Document isolated_document_copy(const document::Document& doc, const IsolationRequest& request);

// Composes the copy with a renderer of its own (no live previews, no animation
// transforms) and reads it back, waiting at most kCanvasReadbackWait. Fails
// when the inputs lack a device, tiles, resources or document, or when the
// render or the read-back fails. `inputs.document` is the document isolated.
Result<std::vector<std::uint8_t>> render_isolated_layers(const CanvasRenderInputs& inputs,
                                                         const IsolationRequest& request);

}  // namespace tamsel::render
