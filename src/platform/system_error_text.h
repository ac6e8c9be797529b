#pragma once
#include <string>

namespace tamsel::platform {
// The system's description of an errno value ("No such file or directory").
std::string errno_text(int err);
}  // namespace tamsel::platform
