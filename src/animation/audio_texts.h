#pragma once
// Fixed error texts of the audio track's import.

#include <string>

namespace tamsel::animation {

// Reading the audio track of a movie whose header has no sample description.
inline std::string audio_description_missing_text() {
  return "the audio sample description is missing from the movie header";
}

}  // namespace tamsel::animation
