#pragma once
// Per-identifier temporary memory of a GUI context: small owned values that
// widgets keep from frame to frame (an edit text, a drag origin, the installed
// theme palette). A value is typed: reading it as another type finds nothing.
// The memory lives as long as the context and is never written to disk.
//
// Thread use: UI thread only (the context's owner).

#include <any>
#include <unordered_map>
#include <utility>

#include "ui/id.h"

namespace tamsel::ui {

class TempMemory {
 public:
  // The value under `id` when it holds a T, else null.
  template <class T>
  const T* get(Id id) const {
    auto it = map_.find(id);
    return it == map_.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  template <class T>
  T* get_mut(Id id) {
    auto it = map_.find(id);
    return it == map_.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  // Stores `value` under `id`, replacing whatever was there (of any type).
  template <class T>
  void insert(Id id, T value) {
    map_[id] = std::move(value);
  }
  // The T under `id`, inserted as `fallback` first when absent or of another type.
  template <class T>
  T& get_or_insert(Id id, T fallback) {
    auto& slot = map_[id];
    if (T* v = std::any_cast<T>(&slot)) return *v;
    slot = std::move(fallback);
    return *std::any_cast<T>(&slot);
  }
  void remove(Id id) { map_.erase(id); }
  bool contains(Id id) const { return map_.contains(id); }
  void clear() { map_.clear(); }
  std::size_t size() const { return map_.size(); }

 private:
  std::unordered_map<Id, std::any> map_;
};

}  // namespace tamsel::ui
