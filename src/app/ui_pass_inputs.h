#pragma once
// The frame's stretch between the synchronisation hub and the UI pass: it
// derives, in a fixed order, everything the UI shows but nothing stores
// (lists, texts, readouts, overlays in window pixels) into one
// `UiPassInputs` record. Its only changes to the state are the ones its steps
// name: the ruler synchronisation, the home screen's backfill, thumbnail
// channel, crash report and rows, and the two one-shot requests it hands on.
//
// UI thread only; nothing here waits for a worker.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "io/quit_state.h"
#include "settings/settings.h"
#include "ui/ui_pass_inputs.h"

namespace tamsel::app {

inline constexpr std::string_view kStatusSaving = "Saving\u2026";
inline constexpr std::string_view kStatusExporting = "Exporting\u2026";
inline constexpr std::string_view kStatusExportingBook = "Exporting Book pages...";

// The names of the background work still running joined with ", ", or
// "background work" when none is named.
std::string pending_work_summary(const std::vector<std::string>& names);

// The status bar's text: a pending save or export first, then a running Book export.
std::optional<std::string_view> frame_status_text(const std::optional<io::SaveRequest>& pending_save,
                                                  bool book_export_running);

// The warning shown while crash-recovery backups fail.
std::string crash_recovery_warning_text(std::string_view error);

// A copy of each saved workspace's name, in order.
std::vector<std::string> saved_workspace_names(const settings::Settings& settings);

// Builds the record for this frame's UI pass around the hub's snapshot.
ui::UiPassInputs gather_ui_pass_inputs(AppState& app, ui::FrameSnapshot snapshot);

}  // namespace tamsel::app
