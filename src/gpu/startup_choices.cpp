#include "gpu/startup_choices.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "common/utf.h"

namespace tamsel::gpu {

namespace {

std::optional<std::string_view> environment(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string_view(v);
}

}  // namespace

std::uint64_t cache_page_budget(std::optional<std::string_view> value) {
  if (!value || !is_valid_utf8(*value)) return kDefaultCachePages;
  std::string_view digits = *value;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return kDefaultCachePages;
  }
  std::uint64_t pages = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pages);
  if (ec != std::errc() || end != digits.data() + digits.size()) return kDefaultCachePages;
  return std::max(pages, kMinimumCachePages);
}

std::uint64_t cache_page_budget_from_environment() { return cache_page_budget(environment("KELVARIN_CACHE_PAGES")); }

PresentMode present_mode_from(std::optional<std::string_view> value) {
  return value && *value == "novsync" ? PresentMode::auto_no_vsync : PresentMode::fifo;
}

PresentMode present_mode_from_environment() { return present_mode_from(environment("KELVARIN_PRESENT")); }

SurfaceConfiguration choose_surface_configuration(const SurfaceCapabilities& capabilities, std::uint32_t width,
                                                  std::uint32_t height, PresentMode present_mode) {
  SurfaceConfiguration config;
  config.usage = TextureUsage::render_attachment;
  const auto srgb = std::find_if(capabilities.formats.begin(), capabilities.formats.end(), is_srgb);
  if (srgb != capabilities.formats.end()) {
    config.format = *srgb;
  } else if (!capabilities.formats.empty()) {
    config.format = capabilities.formats.front();
  }
  config.width = std::max(width, 1u);
  config.height = std::max(height, 1u);
  config.present_mode = present_mode;
  config.desired_maximum_frame_latency = 2;
  config.alpha_mode = capabilities.alpha_modes.empty() ? CompositeAlphaMode::auto_mode : capabilities.alpha_modes.front();
  return config;
}

}  // namespace tamsel::gpu
