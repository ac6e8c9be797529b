#pragma once
// Reading a whole file into memory with a size cap checked before anything
// is allocated. Any thread.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/result.h"

namespace tamsel::platform {

// The bytes of the regular file at `path` (links followed, never waiting on a
// pipe), read whole. Errors: the system's text or "changed while being read"
// (io), "not a regular file" (invalid), "larger than <max_bytes> bytes" (limit).
Result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace tamsel::platform
