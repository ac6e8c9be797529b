#pragma once
// The end of the user's session. When a desktop session ends, the system
// sends its programs SIGTERM and kills them a little later. The window layer
// turns SIGTERM into a quit request like any other; this notice lets the
// close handling tell the two apart: a close request while `session_ending`
// is true comes from the end of the session, and the handler writes a recovery
// copy at once instead of asking about unsaved work (there is nobody to ask).
//
// Threads: install on the main thread after the window layer started (its own
// SIGTERM handler stays in place and still makes the quit request); the flag
// may be read from any thread and is set from the signal handler.

namespace tamsel::platform {

void install_session_end_notice();
// True from the first SIGTERM after installation on.
bool session_ending();

}  // namespace tamsel::platform
