#pragma once
// The GPU copy of the pixel selection: the canvas mask texture takes the
// rectangles that the selection queued since the last frame.
//
// Threads: UI thread (it owns the GPU queue).

#include "document/selection_mask.h"
#include "gpu/device.h"
#include "gpu/resources.h"

namespace tamsel::render {

// Uploads and drops the queued rectangles when the texture has the mask's
// size; otherwise (the canvas resources are being rebuilt) keeps them queued.
// True when something was uploaded.
bool upload_selection_texture_writes(gpu::Queue& queue, const gpu::Texture& canvas_mask,
                                     document::SelectionMask& sel);

}  // namespace tamsel::render
