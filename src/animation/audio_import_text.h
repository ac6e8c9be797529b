#pragma once
// The error of reading an audio track whose movie header lacks the track's
// sample description: the import cannot tell how the samples are coded.
//
// Pure; any thread.

#include <string>

namespace tamsel::animation {

inline std::string audio_description_missing_text() {
  return "the audio sample description is missing from the movie header";
}

}  // namespace tamsel::animation
