#pragma once
// Threads with names. The name shows in debuggers and `top -H`, and in panic
// reports. A panic on such a thread ends that thread only (see panic.h); an
// exception escaping the body is treated as a panic.

#include <functional>
#include <string>
#include <thread>

#include "common/result.h"

namespace tamsel {

// Starts `body` on a new thread called `name` (at most 15 bytes are shown by
// the system). Fails only when the system cannot create a thread.
Result<std::thread> spawn_named_thread(std::string name, std::function<void()> body);

// The calling thread's name: "main" for the thread that first asked from
// `main`, the given name for named threads, empty otherwise.
std::string current_thread_name();

// Sets the name panic reports use for the calling thread (`main` names itself).
void set_current_thread_name(std::string name);

}  // namespace tamsel
