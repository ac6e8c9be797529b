#include "gpu/graphics_init_failure.h"

#include <cstdio>
#include <cstdlib>

#include "common/utf.h"
#include "platform/message_box.h"

namespace tamsel::gpu {

std::string sanitize_backend_detail(std::string_view text) {
  std::string out;
  bool only_white_space = true;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t consumed = 0;
    char32_t cp = 0;
    consumed = decode_utf8_at(text, at, cp);
    at += consumed;
    if (out.size() + utf8_length(cp) > kMaxBackendDetailBytes) break;
    if (cp < 32 || (cp >= 127 && cp <= 159)) {
      if ((cp == 9 || cp == 10 || cp == 13) && (out.empty() || out.back() != ' ')) out += ' ';
      continue;
    }
    append_utf8(out, cp);
    if (!is_unicode_white_space(cp)) only_white_space = false;
  }
  if (only_white_space) return std::string(kNoBackendDetail);
  return out;
}

GraphicsInitFailure surface_creation_failure(std::string_view backend_error) {
  return {"create_surface: " + sanitize_backend_detail(backend_error),
          "Your graphics driver couldn't create a drawing surface. Updating your GPU driver usually fixes this."};
}

GraphicsInitFailure adapter_request_failure(std::string_view backend_error) {
  return {"request_adapter: " + sanitize_backend_detail(backend_error),
          "No DirectX 12 or Vulkan capable GPU was found. Tamsel needs a reasonably modern graphics driver. Try "
          "updating yours."};
}

GraphicsInitFailure missing_immediates_failure() {
  return {"adapter lacks Features::IMMEDIATES",
          "Your GPU or its driver is missing a feature Tamsel needs (push constants / immediate data, available on "
          "DirectX 12 and Vulkan). Updating your graphics driver usually fixes this."};
}

GraphicsInitFailure device_request_failure(std::string_view backend_error) {
  return {"request_device: " + sanitize_backend_detail(backend_error),
          "Your GPU driver couldn't create the graphics device Tamsel needs. Updating your graphics driver usually "
          "fixes this."};
}

std::string graphics_init_failure_text(std::string_view detail, std::string_view guidance) {
  std::string body = "Tamsel couldn't initialize the graphics device.\n\n";
  body += guidance;
  body += "\n\n(Details: ";
  body += detail;
  body += ")";
  return body;
}

void show_graphics_init_failure(std::string_view detail, std::string_view guidance) {
  platform::show_error_message_box(kGraphicsInitFailureTitle, graphics_init_failure_text(detail, guidance));
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace tamsel::gpu
