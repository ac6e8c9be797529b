// Process entry: one instance per user and display, crash logging, preferences,
// UI language, the open-file server and the window event loop.

#include <unistd.h>

#include <optional>
#include <string>

#include "app/app_handler.h"
#include "app/crash_log.h"
#include "app/process_values.h"
#include "app/program_services.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "common/named_thread.h"
#include "common/panic.h"
#include "i18n/language.h"
#include "platform/event_loop.h"
#include "settings/settings_file.h"

using namespace tamsel;

int main(int argc, char** argv) {
  set_current_thread_name("main");

  std::optional<std::string> first_argument;
  if (argc > 1) first_argument = argv[1];

  std::optional<app::InstanceGuard> guard = app::claim_single_instance(first_argument);
  first_argument.reset();
  if (!guard) return 0;

  app::install_panic_logger();
  app::append_crash_log(
      app::session_start_line(app::read_build_id(), static_cast<std::uint64_t>(::getpid()), app::input_trace_enabled()));

  auto loop = platform::EventLoop::create();
  if (!loop) panic("failed to create event loop");

  settings::Settings prefs = settings::load_startup_settings();

  i18n::set_ui_language(prefs.locale);
  (*loop)->set_wait();

  if (guard->role == app::InstanceRole::primary) {
    platform::EventProxy proxy = (*loop)->create_proxy();
    auto server = spawn_named_thread("tamsel-open-pipe", [proxy, path = guard->socket_path] {
      app::single_instance_pipe_server(
          path, [&](app::InstanceRequest r) { return proxy.send(std::move(r)); },
          [&] { return proxy.loop_alive(); }, ::getuid());
    });
    if (!server) panic("failed to start single-instance pipe server");
    server->detach();
  }

  app::AppHandlerOptions options;
  for (int i = 1; i < argc; ++i) options.arguments.emplace_back(argv[i]);
  options.services = std::make_shared<app::ProgramServices>();
  app::AppHandler handler(std::move(prefs), std::move(*guard), std::move(options));
  int code = (*loop)->run(handler);
  if (code != 0) panic("event loop terminated with an error");
  return 0;
}
