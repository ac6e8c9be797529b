#include "platform/pen_input.h"

#include "common/utf.h"

namespace tamsel::platform {

void PenSampleQueue::push(const PenSample& sample) {
  std::lock_guard lock(mutex_);
  samples_.push_back(sample);
}

std::vector<PenSample> PenSampleQueue::take() {
  std::lock_guard lock(mutex_);
  std::vector<PenSample> out;
  out.swap(samples_);
  return out;
}

namespace {

struct PointerDeviceTable {
  std::mutex mutex;
  std::vector<std::string> names;
};

PointerDeviceTable& pointer_device_table() {
  static PointerDeviceTable table;
  return table;
}

// Names longer than this are cut (device names are short; the cap keeps a
// broken driver from filling memory through the table).
constexpr std::size_t kMaxDeviceNameBytes = 1040;

std::string clean_device_name(std::string_view raw) {
  raw = raw.substr(0, raw.find('\0'));
  if (raw.size() > kMaxDeviceNameBytes) raw = raw.substr(0, kMaxDeviceNameBytes);
  std::string text;
  std::size_t first = std::string::npos, last_end = 0;
  for (std::size_t pos = 0; pos < raw.size();) {
    char32_t cp = 0;
    pos += decode_utf8_at(raw, pos, cp);
    const bool blank = is_unicode_white_space(cp);
    if (!blank && first == std::string::npos) first = text.size();
    append_utf8(text, cp);
    if (!blank) last_end = text.size();
  }
  if (first == std::string::npos) return {};
  return text.substr(first, last_end - first);
}

}  // namespace

std::uint16_t pointer_device_number(std::string_view product_name) {
  const std::string name = clean_device_name(product_name);
  if (name.empty()) return 0;
  auto& table = pointer_device_table();
  std::lock_guard lock(table.mutex);
  for (std::size_t i = 0; i < table.names.size(); ++i) {
    if (table.names[i] == name) return static_cast<std::uint16_t>(i + 1);
  }
  if (table.names.size() >= kMaxPointerDeviceNames) return 0;
  table.names.push_back(name);
  return static_cast<std::uint16_t>(table.names.size());
}

std::optional<std::string> registered_pointer_device_name(std::uint16_t number) {
  if (number == 0) return std::nullopt;
  auto& table = pointer_device_table();
  std::lock_guard lock(table.mutex);
  if (number > table.names.size()) return std::nullopt;
  return table.names[number - 1];
}

}  // namespace tamsel::platform
