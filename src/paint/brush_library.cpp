#include "paint/brush_library.h"

#include <atomic>

namespace tamsel::paint {

namespace {
std::atomic<bool> g_brush_library_protected{false};
}  // namespace

bool brush_library_protected() { return g_brush_library_protected.load(std::memory_order_acquire); }

void set_brush_library_protected(bool value) { g_brush_library_protected.store(value, std::memory_order_release); }

}  // namespace tamsel::paint
