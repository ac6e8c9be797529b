#pragma once
// The CLIPBOARD selection of the X window system as the system clipboard
// (system_clipboard.h), exchanging images as `image/png`.
//
// It keeps an X connection of its own, served by a thread of its own, so the
// clipboard answers other programs while the application waits for input:
// as owner it answers TARGETS, TIMESTAMP and image/png (INCR for large data)
// until another program takes the clipboard; as requestor it asks for TARGETS,
// then for image/png, and gives up after `fetch_timeout`. A transfer larger
// than `max_transfer_bytes` (INCR included) is abandoned without being kept.
//
// Threads: the methods may be called from any one thread at a time; they wait
// for the clipboard thread (a fetch at most about `fetch_timeout`).

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/system_clipboard.h"

namespace tamsel::platform {

struct X11ClipboardOptions {
  std::chrono::milliseconds fetch_timeout{1000};
  // PNG data of the largest image pasted (8192 x 8192 RGBA) with room for
  // data that compresses badly.
  std::size_t max_transfer_bytes = std::size_t{288} << 20;
};

// The clipboard of display `display_name` (empty: the DISPLAY variable); null
// when that display cannot be opened.
std::unique_ptr<SystemClipboard> open_x11_clipboard(const std::string& display_name = {},
                                                    X11ClipboardOptions options = {});

}  // namespace tamsel::platform
