#pragma once
// Facts about processes: this one's executable and identity, and another's
// executable (to check who serves a socket). Any thread may call.

#include <sys/types.h>

#include <optional>
#include <string>

#include "common/result.h"

namespace tamsel::platform {

// The canonical path of the running executable (symbolic links resolved).
// A program file that was deleted or replaced after the start still gives the
// path it was started from. The error carries the system's text.
Result<std::string> canonical_executable_path();

// The canonical path of the executable that process `pid` runs (the path it
// was started from, also after that file was replaced), or nothing when it
// cannot be read (the process ended or belongs to someone else).
std::optional<std::string> executable_path_of(pid_t pid);

// The folder of the running executable, or nothing.
std::optional<std::string> executable_folder();

pid_t current_process_id();
uid_t current_user_id();

}  // namespace tamsel::platform
