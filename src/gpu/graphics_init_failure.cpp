#include "gpu/graphics_init_failure.h"

#include <cstdio>
#include <cstdlib>

#include "platform/message_box.h"

namespace tamsel::gpu {

namespace {

// Decodes one UTF-8 character at `at`; `length` is its byte count. An
// ill-formed sequence is one byte that reads as U+FFFD.
char32_t decode(std::string_view s, std::size_t at, std::size_t* length) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  *length = 1;
  if (b0 < 0x80) return b0;
  std::size_t n = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0xFFFD;
  }
  if (at + n > s.size()) return 0xFFFD;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[at + i]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  *length = n;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t utf8_length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

bool is_unicode_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

}  // namespace

std::string sanitize_backend_detail(std::string_view text) {
  std::string out;
  bool only_white_space = true;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t consumed = 0;
    const char32_t cp = decode(text, at, &consumed);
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
  return {"create_surface: " + std::string(backend_error),
          "Your graphics driver couldn't create a drawing surface. Updating your GPU driver usually fixes this."};
}

GraphicsInitFailure adapter_request_failure(std::string_view backend_error) {
  return {"request_adapter: " + std::string(backend_error),
          "No DirectX 12 or Vulkan capable GPU was found. Tamsel needs a reasonably modern graphics driver. Try "
          "updating yours."};
}

GraphicsInitFailure missing_immediates_failure() {
  return {"adapter lacks Features::IMMEDIATES",
          "Your GPU or its driver is missing a feature Tamsel needs (push constants / immediate data, available on "
          "DirectX 12 and Vulkan). Updating your graphics driver usually fixes this."};
}

GraphicsInitFailure device_request_failure(std::string_view backend_error) {
  return {"request_device: " + std::string(backend_error),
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
