#pragma once
// Showing a file in the desktop's file manager: the file selected in its
// folder through the file manager's D-Bus service
// (org.freedesktop.FileManager1.ShowItems, sent with dbus-send), or, when no
// file manager answers or the file is gone, its folder opened with xdg-open.
// Paths travel as absolute file URIs, percent-encoded, each as an argument of
// its own; no shell ever sees them.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tamsel::platform {

// "file://" and the absolute path with every byte other than letters, digits,
// "-._~" and "/" percent-encoded (so a comma, a space or a leading "-" is inert).
std::string file_uri(const std::filesystem::path& absolute_path);

// The programs to try in order, each only when the one before could not be
// started or failed: the file selected through D-Bus then its folder, or,
// for a file that no longer exists, only its parent folder (nothing when the
// path has no parent). A relative path is taken from the current folder.
std::vector<std::vector<std::string>> show_in_folder_plan(const std::filesystem::path& path, bool file_exists);

// Runs one program with these arguments (argv[0] looked up in PATH), without a
// shell and with its output discarded; true when it started and exited with 0.
bool run_program_and_wait(const std::vector<std::string>& argv);

// Tries the plan of `path` on a thread of its own with `run` (the real runner
// by default) and returns at once. Failures are dropped: the user sees no
// folder and may try again.
void show_in_folder(const std::filesystem::path& path,
                    std::function<bool(const std::vector<std::string>&)> run = run_program_and_wait);

}  // namespace tamsel::platform
