#pragma once
// Choices made once while the graphics device and the first window's surface
// are set up: the surface configuration and the tile cache's page budget, each
// from the values the platform reports and the environment.
//
// Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string_view>

#include "gpu/surface.h"

namespace tamsel::gpu {

inline constexpr std::uint64_t kDefaultCachePages = 32;
inline constexpr std::uint64_t kMinimumCachePages = 8;

// The page budget from KELVARIN_CACHE_PAGES (`value` is null when unset): an
// optional '+' and decimal digits that fit 64 bits, at least 8; 32 for
// anything else (unset, not UTF-8, empty, blanks, signs, letters, overflow).
std::uint64_t cache_page_budget(std::optional<std::string_view> value);
// The same, read from the environment.
std::uint64_t cache_page_budget_from_environment();

// KELVARIN_PRESENT set to exactly "novsync" asks for automatic no-vsync;
// anything else (or unset) gives first-in-first-out.
PresentMode present_mode_from(std::optional<std::string_view> value);
PresentMode present_mode_from_environment();

// The configuration of the first window's surface: the first sRGB format the
// surface offers (else its first format), the first alpha mode, render
// attachment usage, a frame latency of 2, and each side at least 1.
// Formats and alpha modes must not be empty.
SurfaceConfiguration choose_surface_configuration(const SurfaceCapabilities& capabilities, std::uint32_t width,
                                                  std::uint32_t height, PresentMode present_mode);

}  // namespace tamsel::gpu
