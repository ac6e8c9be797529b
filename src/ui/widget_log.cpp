#include "ui/widget_log.h"

namespace tamsel::ui {

const WidgetRecord* WidgetLog::find(Id id) const {
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->id == id) return &*it;
  }
  return nullptr;
}

WidgetRecord* WidgetLog::find_mut(Id id) {
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->id == id) return &*it;
  }
  return nullptr;
}

const WidgetRecord* WidgetLog::find_by_label(std::string_view kind, std::string_view label) const {
  for (const auto& r : records_) {
    if (r.kind == kind && r.label == label) return &r;
  }
  return nullptr;
}

}  // namespace tamsel::ui
