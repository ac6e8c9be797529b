#pragma once
// Private to the facade's own files: conversions between the toolkit's types
// and Dear ImGui's. Nothing outside src/ui/*.cpp includes this header.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "ui/color.h"
#include "ui/geometry.h"
#include "ui/id.h"

namespace tamsel::ui::bridge {

inline ImVec2 to_im(Vec2 v) { return {v.x, v.y}; }
inline Vec2 from_im(ImVec2 v) { return {v.x, v.y}; }
inline ImRect to_im(const Rect& r) { return {to_im(r.min), to_im(r.max)}; }
inline Rect from_im(const ImRect& r) { return {from_im(r.Min), from_im(r.Max)}; }
inline ImU32 to_im(Color32 c) { return to_straight_rgba(c); }
inline ImVec4 to_im_vec4(Color32 c) { return ImGui::ColorConvertU32ToFloat4(to_straight_rgba(c)); }

// ImGui ids are 32-bit; ours fold into them.
inline ImGuiID fold_id(Id id) {
  const std::uint64_t v = id.value();
  const auto r = static_cast<ImGuiID>(v ^ (v >> 32));
  return r ? r : 1u;
}

// "shown text###id": ImGui shows the text and derives the id from what follows
// "###" only. A "##" inside the shown text would cut it, so it is broken up.
inline std::string labelled_id(std::string_view text, Id id) {
  std::string out;
  out.reserve(text.size() + 20);
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] == '#' && i + 1 < text.size() && text[i + 1] == '#') out.push_back(' ');
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "###%016llx", static_cast<unsigned long long>(id.value()));
  out += buf;
  return out;
}

}  // namespace tamsel::ui::bridge
