#pragma once
// A brush tip made from an imported image: images longer than 512 pixels are
// scaled down (a tent filter widened by the reduction), then an image with
// transparency gives its alpha as the tip, and an opaque one its inverted
// luminance, so dark marks on white paper become the painted shape.
//
// Threads: pure; any thread.

#include "common/thumbnail_textures.h"
#include "paint/brush_data.h"

namespace tamsel::paint {

// The tip mask of a straight RGBA8 image (an empty image gives an empty mask),
// made by brush_tip_mask_from_image of brushlib_shared.h.
TipImage brush_tip_mask_from_image(const RgbaImage& image);

// Whether any pixel of the mask paints.
bool tip_mask_has_coverage(const TipImage& tip);

}  // namespace tamsel::paint
