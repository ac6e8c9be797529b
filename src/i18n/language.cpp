#include "i18n/language.h"

#include <mutex>
#include <shared_mutex>

namespace tamsel::i18n {
namespace {
std::shared_mutex g_mutex;
std::string g_language = "en-US";
}  // namespace

void set_ui_language(const std::optional<std::string>& tag) {
  std::unique_lock lock(g_mutex);
  g_language = tag.value_or("en-US");
}

std::string active_language() {
  std::shared_lock lock(g_mutex);
  return g_language;
}

}  // namespace tamsel::i18n
