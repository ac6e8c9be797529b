#pragma once
// The first window's application state and the start-up steps that adjust
// it from the loaded settings. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/handler_services.h"
#include "common/clock.h"
#include "gpu/graphics_context.h"
#include "render/startup_resources.h"

namespace tamsel::app {

// The application state of the first window: graphics, the tile store and
// renderer resources, a 2048 x 2048 document with its white "Paper" layer,
// the built-in brush presets ("Blend" selected), the tools' brushes and the
// brush worker. A worker thread that cannot start ends the process through
// the panic path.
AppState build_app_state(gpu::GpuContext gpu, std::shared_ptr<gpu::GraphicsErrorState> errors,
                         render::StartupResources resources, const Clock& clock = system_clock());

// The loaded settings into the state: every preference is restored
// (`restore_preferences`) and the record replaces the defaults (changes are
// saved by the next frame), the previous run's crash is noted from the crash
// log's text, and a run on backup or default preferences says so in a notice
// queued behind any earlier one.
void apply_startup_settings(AppState& app, settings::Settings loaded, HandlerServices& services,
                            const std::optional<std::string>& crash_log_text);

// The automatic update check, at most once a day and only when enabled: the
// check time is stored and saved first.
void start_daily_update_check(AppState& app, HandlerServices& services, std::uint64_t now_seconds);

// The previous run's crash: the last panic marker's time in the crash log's
// text, unless it is the one already reported.
std::optional<std::uint64_t> unreported_crash(std::string_view log_text, std::optional<std::uint64_t> reported);
// Reads the crash log's tail (the last marker is all that matters, and a log
// grown by a crash loop is never read whole).
std::optional<std::string> read_crash_log_tail(std::uint64_t max_bytes = 1u << 20);


}  // namespace tamsel::app
