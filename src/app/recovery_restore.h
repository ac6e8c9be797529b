#pragma once
// Restoring recovered work at start-up: the recovery files the user chose
// open as new, unsaved documents named after their source files, and each
// restored file moves under this session's recovery names so it stays
// protected; entries that were not restored stay on disk for a later start,
// and the rest of the offered files are deleted later with their companions.
//
// Only a file named in a generated recovery form directly inside the
// autosave folder is opened or moved. The main window holds one document
// until document tabs land: a recovered document never replaces an open
// document that has unsaved changes (the entry then stays for a later
// start), and a Book backup stays until Books can be opened.
//
// UI thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "commands/app_command.h"

namespace tamsel::app {

struct AppState;

struct RecoveryRestoreEntry {
  std::filesystem::path path;  // the recovery document (".kelvarin") or Book copy (".tamselbook")
  std::uint8_t kind_mark = 0;  // carried into the kept list
  std::optional<std::filesystem::path> source;  // the document's own file, from the companion
};

struct KeptRecoveryEntry {
  std::filesystem::path path;
  std::uint8_t kind_mark = 0;
};

// Restores the chosen entries, reports through notices, clears the pending
// recovery offer and saves the settings. Answers the entries kept on disk.
std::vector<KeptRecoveryEntry> restore_recovered_work(AppState& app, std::span<const RecoveryRestoreEntry> entries);

// The start-up offer: one entry per candidate of the scan (the backup and the
// document it belongs to), shown until the user restores or discards them.
// Without candidates nothing is offered.
void offer_recovered_work(AppState& app);

// The entries of an offer the user chose to restore, in its order.
std::vector<RecoveryRestoreEntry> recovery_entries_from_offer(std::span<const commands::RecoveryOfferEntry> offer);

}  // namespace tamsel::app
