#include "app/memory_release.h"

#include <string>

#include "app/crash_log.h"

namespace tamsel::app {

std::uint64_t release_graphics_memory(AppState* state, std::string_view reason) {
  // The touch long press, colour pick, flattened-image cache, Liquefy session,
  // interaction items and stroke scratch buffers are released here as well
  // once the state holds them.
  std::uint64_t pages = 0;
  if (state && state->canvas.tile_store.device) {
    render::GpuTileDevice& tiles = *state->canvas.tile_store.device;
    tiles.release_readback_pools();
    // The dropped buffers go before this step returns; a wait that runs out
    // is no reason to keep the pages.
    if (state->gpu && state->gpu->device.is_valid()) (void)state->gpu->device.poll(gpu::PollType::wait);
    pages = tiles.release_all_pages();
  }
  append_crash_log("memory warning (" + std::string(reason) + "): released " + std::to_string(pages) +
                   " atlas page(s)");
  return pages;
}

}  // namespace tamsel::app
