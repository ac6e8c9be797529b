#pragma once
// Names and defaults of the open and import flows that do not depend on the
// file: the kind name of GIF files and what an image sequence gets when it
// comes without a name or a timing sidecar.
//
// Pure; any thread.

#include <cstddef>
#include <string>

#include "animation/animation_timing.h"
#include "common/result.h"

namespace tamsel::io {

// "GIF": the kind name under which a ".gif" file is opened or imported.
std::string gif_extension_text();
// "Sequence": the name of an imported image sequence.
std::string sequence_default_name();
// One hold of one frame per image at 12 frames per second, validated as any
// imported timing is (so 0 or more than 10,000 images are refused).
Result<animation::AnimationTiming> sequence_default_timing(std::size_t image_count);

}  // namespace tamsel::io
