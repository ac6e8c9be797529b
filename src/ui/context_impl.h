#pragma once
// Private state of a Context, shared by the facade's own source files.

#include <imgui.h>
#include <imgui_internal.h>

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "ui/context.h"
#include "ui/imgui_bridge.h"

namespace tamsel::ui {

// Makes an ImGui context current for a scope and restores the one before, so
// measuring with one Context inside another's frame leaves that frame intact.
class ImGuiContextScope {
 public:
  explicit ImGuiContextScope(ImGuiContext* c) : saved_(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(c); }
  ~ImGuiContextScope() { ImGui::SetCurrentContext(saved_); }
  ImGuiContextScope(const ImGuiContextScope&) = delete;
  ImGuiContextScope& operator=(const ImGuiContextScope&) = delete;

 private:
  ImGuiContext* saved_;
};

struct BakedFont {
  FontFamily family;
  float size = 0.0f;
  ImFont* font = nullptr;
};

struct Context::Impl {
  explicit Impl(Context& owner);
  ~Impl();

  Context& self;
  ImFontAtlas atlas;
  ImGuiContext* imgui = nullptr;

  std::deque<InputEvent> queued_events;
  InputState input;
  double last_time = -1.0;
  bool in_frame = false;
  std::uint64_t frame = 0;

  TempMemory memory;
  TextureStore textures;
  WidgetLog log_building;
  WidgetLog log_last;

  Style dark_style;
  Style light_style;
  ThemePreference preference = ThemePreference::dark;
  std::shared_ptr<const Style> style_ptr;  // snapshot of the current style for Ui objects

  // Fonts and the atlas.
  FontDefinitions fonts;
  std::vector<BakedFont> baked;
  std::vector<std::pair<FontFamily, float>> wanted_fonts;
  std::set<char32_t> extra_codepoints;
  std::set<char32_t> unavailable_codepoints;
  std::vector<std::vector<ImWchar>> range_storage;
  bool atlas_dirty = true;
  bool atlas_upload_pending = false;
  std::shared_ptr<const ColorImage> atlas_image;  // the pixels of the last build
  std::set<void*> borrowed_font_data;              // font bytes the atlas points at but must not free
  std::uint64_t atlas_generation = 0;
  float atlas_ppp = 1.0f;

  // Focus.
  std::optional<Id> focus;
  std::optional<Id> focus_at_frame_start;
  bool focus_claimed_press = false;

  // Pointer bookkeeping.
  struct ClickTrack {
    double last_press_time = -1e9;
    Pos2 last_press_pos;
    int count = 0;
  };
  ClickTrack clicks[kPointerButtonCount];
  std::optional<Id> drag_id;
  bool drag_active = false;
  bool pointer_reset_pending = false;

  // Modals shown this frame and those open.
  std::unordered_map<Id, ImGuiID> open_modals;
  std::unordered_set<Id> modals_shown;

  std::mutex repaint_mutex;
  std::optional<double> repaint_after;
  std::optional<CursorIcon> cursor_icon;  // asked for during the frame being built

  std::string copied_text;
  std::string clipboard;
  std::vector<std::string> open_urls;

  void make_current() const { ImGui::SetCurrentContext(imgui); }
  void refresh_style_snapshot();
  void apply_style_to_imgui();
  void rebuild_atlas();
  void release_borrowed_font_data();
  // The baked font closest to `font` (queueing an exact bake when missing).
  ImFont* font_for(const FontId& font);
  void note_missing_glyphs(ImFont* font, std::string_view text);
  void want_font(const FontFamily& family, float size);
  void feed_input(const RawInput& raw);
  void show_tooltip(std::string_view text);
};

}  // namespace tamsel::ui
