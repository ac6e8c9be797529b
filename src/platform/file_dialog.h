#pragma once
// The system Open and Save dialogs: a file chooser run as its own process (zenity),
// started without a shell, each argument its own, its answer read from its
// output. The call waits for the user, as a modal dialog does.
//
// Threads: UI thread (the dialog is modal); the helpers are pure.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tamsel::platform {

// One line of the dialog's type list: a name and its extensions (no dot).
struct FileDialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct OpenFileDialogRequest {
  std::string title;
  std::vector<FileDialogFilter> filters;
  std::filesystem::path start_folder;
  bool several = false;  // several files may be chosen
};

// Where file dialogs start: the home folder, else the current folder.
std::filesystem::path default_dialog_folder();

// The dialog program's arguments for `request` (argv[0] first). Each filter
// lists its extensions in lower and upper case, since the chooser's patterns
// are case-sensitive.
std::vector<std::string> open_file_dialog_argv(const OpenFileDialogRequest& request);

// The chosen paths in the dialog's output: one per line, empty lines dropped,
// at most one unless `several`.
std::vector<std::filesystem::path> parse_open_file_dialog_output(std::string_view output, bool several);

// Shows the dialog and waits. The chosen paths, none when the user cancelled
// (or chose nothing); an error when no dialog could be shown.
Result<std::optional<std::vector<std::filesystem::path>>> show_open_file_dialog(const OpenFileDialogRequest& request);

struct SaveFileDialogRequest {
  std::string title;
  std::string file_name;  // offered in the name field
  std::vector<FileDialogFilter> filters;
  std::filesystem::path start_folder;  // empty: `default_dialog_folder`
};

// The Save dialog's arguments (argv[0] first). The dialog does not ask about
// replacing a file: the caller does.
std::vector<std::string> save_file_dialog_argv(const SaveFileDialogRequest& request);

// Shows the Save dialog and waits: the chosen path, none when cancelled, an
// error when no dialog could be shown.
Result<std::optional<std::filesystem::path>> show_save_file_dialog(const SaveFileDialogRequest& request);

}  // namespace tamsel::platform
