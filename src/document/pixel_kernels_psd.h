#pragma once
// Conversion of one decoded Photoshop channel plane (1, 8, 16 or 32 bits a
// sample) to the one byte a sample that the document stores. Pure; any thread.

#include <cstdint>
#include <vector>

namespace tamsel::document {

// `samples` is taken over. 1-bit rows are packed MSB first, ceil(width / 8)
// bytes each, set bits black; 16-bit and 32-bit samples are big-endian; other
// depths are read as 16-bit. `clipped` is set (never cleared) when a 32-bit
// sample above 1.0 is met; `direct` false means 32-bit samples are linear light
// and are sRGB-encoded first.
std::vector<std::uint8_t> convert_psd_channel_samples(std::vector<std::uint8_t> samples, std::uint16_t depth,
                                                      std::uint32_t width, bool& clipped, bool direct);

}  // namespace tamsel::document
