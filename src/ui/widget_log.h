#pragma once
// The per-frame widget log: every facade widget records what it was this frame,
// so tests find a widget by id (or kind and label) and drive it headless.

#include <string>
#include <vector>

#include "ui/geometry.h"
#include "ui/id.h"

namespace tamsel::ui {

struct WidgetRecord {
  Id id;
  std::string kind;   // "button", "label", "checkbox", "selectable", "combo", "text_edit", "drag_value", "slider",
                      // "image", "menu", "menu_item", "window", "modal", "popup", "collapsing", "interact"...
  std::string label;  // the text it shows (empty when none)
  Rect rect;
  bool enabled = true;
  bool hovered = false;
  bool active = false;   // pressed, dragged or being edited
  bool focused = false;  // holds keyboard focus
  std::string value;     // current value as text ("true", "0.50", the edit text...)
};

class WidgetLog {
 public:
  const std::vector<WidgetRecord>& records() const { return records_; }
  // The last record with this id, or null.
  const WidgetRecord* find(Id id) const;
  // The first record of this kind whose label equals `label`, or null.
  const WidgetRecord* find_by_label(std::string_view kind, std::string_view label) const;

  void clear() { records_.clear(); }
  void add(WidgetRecord r) { records_.push_back(std::move(r)); }
  // Updates the last record with this id (no-op when there is none).
  WidgetRecord* find_mut(Id id);

 private:
  std::vector<WidgetRecord> records_;
};

}  // namespace tamsel::ui
