#pragma once
// A CommandServices that records what the command families asked of the
// areas not built yet, and lets a test set the states the guards read.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/command_executor.h"

// The shared test helpers (tamsel::testing) stay reachable as `testing::`
// from tamsel::app when this namespace is in the same translation unit.
namespace tamsel::testing {}

namespace tamsel::app::testing {

using namespace tamsel::testing;

class RecordingCommandServices : public CommandServices {
 public:
  bool selection_gesture = false;
  bool book = false;
  bool book_export = false;
  bool recording_exists = false;
  std::vector<std::string> calls;
  std::vector<CommandOperation> performed;
  std::vector<commands::AppCommand> performed_commands;
  std::vector<std::filesystem::path> shown_in_folder;

  bool selection_gesture_active(const AppState&) const override { return selection_gesture; }
  bool book_open(const AppState&) const override { return book; }
  bool book_export_running(const AppState&) const override { return book_export; }
  void save_book(AppState&) override { calls.push_back("save_book"); }
  void choose_book_save_path(AppState&) override { calls.push_back("choose_book_save_path"); }
  void close_book(AppState&) override { calls.push_back("close_book"); }
  void run_queued_fills(AppState&) override { calls.push_back("run_queued_fills"); }
  void commit_ruler_edit(AppState&) override { calls.push_back("commit_ruler_edit"); }
  void commit_pending_edits(AppState&) override { calls.push_back("commit_pending_edits"); }
  void sync_rulers_to_active_layer(AppState&) override { calls.push_back("sync_rulers"); }
  void cancel_filter_preview(AppState&) override { calls.push_back("cancel_filter_preview"); }
  void close_filter_dialog(AppState&) override { calls.push_back("close_filter_dialog"); }
  void finish_text_edit(AppState&) override { calls.push_back("finish_text_edit"); }
  void leave_vector_mask_edit(AppState&) override { calls.push_back("leave_vector_mask_edit"); }
  void commit_selection_shape(AppState&) override { calls.push_back("commit_selection_shape"); }
  void commit_stroke_edit_session(AppState&) override { calls.push_back("commit_stroke_edit_session"); }
  void finish_pending_stroke(AppState&) override { calls.push_back("finish_pending_stroke"); }
  void cancel_active_interaction(AppState&) override { calls.push_back("cancel_active_interaction"); }
  void show_in_folder(const std::filesystem::path& path) override { shown_in_folder.push_back(path); }
  bool timelapse_recording_exists(const AppState&) const override { return recording_exists; }
  bool perform(CommandOperation op, AppState&, const commands::AppCommand& command) override {
    performed.push_back(op);
    performed_commands.push_back(command);
    return true;
  }

  // The Open dialog's answer (none: cancelled) or its failure, and the
  // requests it was shown with.
  std::optional<std::vector<std::filesystem::path>> dialog_answer;
  std::optional<std::string> dialog_failure;
  std::vector<platform::OpenFileDialogRequest> dialog_requests;
  Result<std::optional<std::vector<std::filesystem::path>>> show_open_file_dialog(
      const platform::OpenFileDialogRequest& request) override {
    dialog_requests.push_back(request);
    if (dialog_failure) return make_error(ErrorCode::unsupported, *dialog_failure);
    return dialog_answer;
  }
  // Images by path for import; a path not listed fails to read.
  std::map<std::filesystem::path, RgbaImage> images;
  Result<RgbaImage> load_image_for_import(const std::filesystem::path& path) override {
    const auto it = images.find(path);
    if (it == images.end()) return make_error(ErrorCode::parse, "not an image");
    return it->second;
  }
  std::vector<document::RulerParts> recorded_ruler_edits;
  std::optional<document::RulerParts> snapshot_ruler_state(AppState&) override { return document::RulerParts{}; }
  void record_ruler_edit_history(AppState&, document::RulerParts before) override {
    recorded_ruler_edits.push_back(std::move(before));
  }

  bool called(const std::string& name) const {
    for (const auto& c : calls) {
      if (c == name) return true;
    }
    return false;
  }
};

// An application state with recording services installed.
struct CommandTestApp {
  AppState app;
  std::shared_ptr<RecordingCommandServices> services = std::make_shared<RecordingCommandServices>();
  CommandTestApp() { app.command_services = services; }
};

// Applied settings whose saves with notice are counted instead of written.
// (A quiet save writes the settings file: tests of quiet saves keep the
// settings unapplied and see the record marked for the next save instead.)
inline void count_settings_saves(AppState& app, int& saves) {
  app.settings.applied = true;
  app.services.save_settings_or_notify = [&saves](AppState&) { ++saves; };
}

// A command and the operations it hands over, in order (none: it does nothing).
struct HandOverCase {
  commands::AppCommand command;
  std::vector<CommandOperation> ops;
};

// Each command runs through the executor, is consumed, and hands the
// command as queued to its operations.
inline void expect_hand_overs(CommandTestApp& t, std::span<const HandOverCase> cases) {
  for (const HandOverCase& c : cases) {
    t.services->performed.clear();
    t.services->performed_commands.clear();
    EXPECT_TRUE(execute_app_command(t.app, c.command)) << c.command.code;
    EXPECT_EQ(t.services->performed, c.ops) << c.command.code;
    if (!c.ops.empty()) {
      EXPECT_EQ(t.services->performed_commands.front(), c.command) << c.command.code;
    }
  }
}

}  // namespace tamsel::app::testing
