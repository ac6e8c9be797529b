#include "platform/session_end.h"

#include <atomic>
#include <csignal>

namespace tamsel::platform {

namespace {

std::atomic<bool> g_session_end_seen{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
struct sigaction g_session_end_previous {};

void on_session_end_signal(int sig, siginfo_t* info, void* context) {
  g_session_end_seen.store(true);
  const struct sigaction& prev = g_session_end_previous;
  if (prev.sa_flags & SA_SIGINFO) {
    if (prev.sa_sigaction) prev.sa_sigaction(sig, info, context);
  } else if (prev.sa_handler == SIG_DFL) {
    // Nothing turns the signal into a quit request: end as before.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
  } else if (prev.sa_handler != SIG_IGN) {
    prev.sa_handler(sig);
  }
}

}  // namespace

void install_session_end_notice() {
  struct sigaction previous {};
  if (::sigaction(SIGTERM, nullptr, &previous) != 0) return;
  if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction == &on_session_end_signal) return;  // installed
  g_session_end_previous = previous;  // before the handler can run
  struct sigaction sa {};
  sa.sa_sigaction = &on_session_end_signal;
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
}

bool session_ending() { return g_session_end_seen.load(); }

}  // namespace tamsel::platform
